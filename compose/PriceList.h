// Price lists: which card gets which tag, one card a line, as a person or a spreadsheet writes
// them. Read the same way by korvel-cli and by the batch window.
//
// A line is CARD,PRICE or CARD<TAB>PRICE: a line holding a tab outside quotes is split at tabs,
// any other at commas. Fields follow CSV's quoting: a field in double quotes may hold the
// separator, and "" inside it stands for one quote; blanks around a field are dropped. Empty
// fields at the end of a line (the unused columns of a sheet) do not count.
//
// PRICE is read by ReadTagText: a price 0..99999 ("1280", "¥1,280", "１２８０円"), or "完売" /
// "sold-out" for the sold-out tag. A PRICE with thousands commas needs quotes in a comma-separated
// line, as a spreadsheet writes it ("1,280"). Unquoted, it is split into more fields; those are
// taken back together, so card,1,280 still reads as 1280, but anything else in a third field
// makes the line an error.
//
// CARD is a file name; a relative one is taken from the list's folder. Blank lines (and lines of
// empty fields only) and lines whose first character other than a blank is "#" are skipped. The
// first line that is not skipped is a header, and skipped too, when its PRICE is not a price and
// its CARD does not end in ".bmp", ".png" or ".gif": a card of a picture's name with a bad price
// is an error, not a header.
//
// The bytes are UTF-8, with or without a byte-order mark, when they are well-formed UTF-8 as a
// whole, and otherwise Shift_JIS as Windows writes it (code page 932), converted line by line.
// There a backslash in front of a PRICE is the yen sign a Japanese Windows shows for that byte.
// Lines end in LF, CR LF or CR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compose/CardComposer.h"

namespace korvel {

// One card line of a list.
struct TPriceListEntry {
  std::int64_t Line = 0;  // counted from 1, skipped lines included
  std::string Card;       // the card's file, relative ones taken from the list's folder; may be
                          // empty for a line that could not be read
  TStampedTag Tag;        // what to stamp on it, when Error is empty
  std::string Error;      // why the line could not be read; empty when it was
};

// Every card line of the list in Bytes, in order, those that cannot be read with their Error.
// ListFolder is the folder relative cards are taken from ("" for the current folder).
std::vector<TPriceListEntry> ReadPriceList(std::string_view Bytes, const std::string& ListFolder);

// The folder of the list file ListFile, "" for one in the current folder or read from standard
// input.
std::string PriceListFolder(const std::string& ListFile);

}  // namespace korvel
