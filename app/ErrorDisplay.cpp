/*
 * Runs a command and shows any std::exception it raises in an error box: bad_alloc gets the
 * library's fixed out-of-memory text, any other its what() read as UTF-8, and other exception
 * types are not caught here.
 */
#include "app/ErrorDisplay.h"

#include <exception>
#include <new>

#include "app/Dialogs.h"

namespace korvel::app {

QString ErrorDisplayText(const QString& message) {
  return QString::fromStdString(korvel::ErrorDisplayText(message.toStdString()));
}

bool RunCommand(Dialogs& dialogs, QWidget* parent, const std::function<void()>& command) {
  QString message;
  try {
    command();
    return true;
  } catch (const std::bad_alloc&) {
    message = QString::fromLatin1(korvel::kOutOfMemoryText);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  }
  dialogs.ShowError(parent, QString::fromLatin1(kApplicationTitle), ErrorDisplayText(message));
  return false;
}

}  // namespace korvel::app
