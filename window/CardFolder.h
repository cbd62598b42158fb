// The cards of a folder, in the order a seller numbers them: what "next card" opens.
#pragma once

#include <optional>
#include <string>

namespace korvel {

// Whether Path's name ends in an extension a card file has (.bmp, .png, .gif, in any case). Only
// the name is judged; the reader goes by the content.
bool HasCardExtension(const std::string& Path);

// Natural name order: a run of digits compares by its value (card2 before card10, card02 with
// card2), everything else byte by byte with ASCII letters in either case alike. Names equal that
// way (Card1 and card01) fall back to plain byte order, so the order is total.
bool NaturalLess(const std::string& A, const std::string& B);

// The card file that follows Path's name in its folder, in natural name order: the first file
// with a card extension whose name comes after Path's (Path itself need not be there any more).
// Nothing when Path's name is the last. Folders are passed over whatever their names. Raises
// Exception (with the system's errno where there is one) when the folder cannot be read.
std::optional<std::string> NextCardFile(const std::string& Path);

}  // namespace korvel
