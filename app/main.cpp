// korvel: the window program. Makes the application, the main window and the hidden palette
// window, installs the system clipboard, and runs until the main window closes.
#include <QApplication>
#include <QClipboard>

#include "Dialogs.h"
#include "ErrorDisplay.h"
#include "SystemClipboard.h"
#include "Unit1.h"
#include "Unit2.h"
#include "VxLibrary.h"
#include "WholeFile.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // A file-size limit then fails a save with a message instead of ending the program.
  korvel::IgnoreFileSizeSignal();
  QApplication::setApplicationName(QString::fromLatin1(korvel::app::kApplicationTitle));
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
    status = QApplication::exec();
    form1.SetPaletteWindow(nullptr);
  }
  korvel::SetClipboard(nullptr);
  korvel::FinalizeVxDIB();
  return status;
}
