// How the window program starts: its own command-line arguments, and how it presents itself to
// the desktop (Qt's texts in Japanese like its own, its icon and its desktop entry's name).
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace korvel::app {

// What the command line asks for.
struct StartRequest {
  enum class Action { Run, Help, Version, Wrong };
  Action What = Action::Run;
  QString File;   // Run: the card to open at start, as given; empty for none
  QString Error;  // Wrong: what is wrong, for "korvel: ERROR" and the usage
};

// Reads the arguments after the program's name: --help (or -h) and --version, the first of
// them deciding; else at most one FILE ("--" ends the options, so a FILE may start with "-").
// Any other option is wrong. Qt's own options are taken out by QApplication beforehand.
StartRequest ParseStartArguments(const QStringList& Arguments);

// The usage text, ending with a newline.
QString StartUsage();
// The arguments without the options Qt takes itself (-platform NAME, -style NAME, -reverse, ...,
// with one dash or two), so that the program's own can be judged before Qt starts: Qt ends a
// program it cannot give a display before looking at the arguments.
QStringList WithoutToolkitOptions(const QStringList& Arguments);

// The version line printed by --version: "korvel 1.0".
QString VersionLine();

// Makes Qt's own texts (file dialogs, message-box buttons, the context menus of text boxes)
// Japanese, as the program's own texts are, whatever the system's language: installs Qt's
// Japanese translations from Qt's translation folder and makes Japanese the default locale.
// Returns false, with the default locale still set, when the translations are not installed.
bool InstallJapaneseTranslations();

// The program's icon, from the pictures compiled into the window library.
QIcon ProgramIcon();

// Everything above that the running application needs: translations, the application's name,
// version, icon (so every window carries it) and the name of its desktop entry ("korvel", so
// the desktop matches its windows to the menu entry). Call once the QApplication exists.
void SetUpApplication();

}  // namespace korvel::app
