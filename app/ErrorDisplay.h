// The application's error display: every error that ends a command is shown in a message box
// with the error icon, captioned with the application title.
#pragma once

#include <QString>
#include <functional>

#include "window/ErrorText.h"

class QWidget;

namespace korvel::app {

class Dialogs;

// The program's title: the task bar name and the caption of error message boxes.
inline constexpr const char* kApplicationTitle = korvel::kApplicationTitle;

// The text shown for an error message, as korvel::ErrorDisplayText makes it.
QString ErrorDisplayText(const QString& message);

// Runs command; an exception it raises ends it there and is shown through dialogs. Returns
// false when the command failed.
bool RunCommand(Dialogs& dialogs, QWidget* parent, const std::function<void()>& command);

}  // namespace korvel::app
