// korvel: the window program. Answers --help and --version without a display, makes the
// application, the main window and the hidden palette window, installs the system clipboard,
// opens the card named on the command line, and runs until the main window closes.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include "VxDIB/VxLibrary.h"
#include "app/qt/Dialogs.h"
#include "window/ErrorText.h"
#include "app/qt/ProgramStart.h"
#include "app/qt/SystemClipboard.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PaletteWindow.h"
#include "platform/WholeFile.h"

namespace {

QStringList RawArguments(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
  using korvel::app::StartRequest;
  // The arguments are judged before the application exists: help, version and a wrong command
  // line need no display.
  const StartRequest asked =
      korvel::app::ParseStartArguments(korvel::app::WithoutToolkitOptions(RawArguments(argc, argv)));
  if (asked.What == StartRequest::Action::Wrong) {
    std::fprintf(stderr, "korvel: %s\n%s", qPrintable(asked.Error),
                 qPrintable(korvel::app::StartUsage()));
    return 2;
  }
  if (asked.What == StartRequest::Action::Help) {
    std::fputs(qPrintable(korvel::app::StartUsage()), stdout);
    return 0;
  }
  if (asked.What == StartRequest::Action::Version) {
    std::printf("%s\n", qPrintable(korvel::app::VersionLine()));
    return 0;
  }

  QApplication application(argc, argv);
  // What is left once Qt has taken its own options (-platform, -style, ...).
  const StartRequest request =
      korvel::app::ParseStartArguments(QCoreApplication::arguments().mid(1));
  if (request.What == StartRequest::Action::Wrong) {
    std::fprintf(stderr, "korvel: %s\n%s", qPrintable(request.Error),
                 qPrintable(korvel::app::StartUsage()));
    return 2;
  }
  // A file-size limit then fails a save with a message instead of ending the program.
  korvel::IgnoreFileSizeSignal();
  korvel::app::SetUpApplication();
  korvel::InitializeVxDIB();

  korvel::app::SystemClipboard clipboard(QGuiApplication::clipboard());
  korvel::SetClipboard(&clipboard);
  korvel::app::QtDialogs dialogs;

  int status = 0;
  {
    korvel::app::TForm1 form1(QCoreApplication::applicationFilePath(), dialogs);
    korvel::app::TForm2 form2(&form1);
    form1.SetPaletteWindow(&form2);
    form1.show();
    // Opened once the window is up, so that an error box has the window to stand over.
    if (!request.File.isEmpty()) {
      const QString card = QFileInfo(request.File).absoluteFilePath();
      QTimer::singleShot(0, &form1, [&form1, card] { form1.OpenFile(card); });
    }
    status = QApplication::exec();
    form1.SetPaletteWindow(nullptr);
  }
  korvel::SetClipboard(nullptr);
  korvel::FinalizeVxDIB();
  return status;
}
