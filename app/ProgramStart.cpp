/*
 * Turns the command line into a StartRequest and prepares the application object before the window
 * opens. ParseStartArguments picks help, version, an error or an optional file, and StartUsage and
 * VersionLine supply the texts those answers print. SetUpApplication installs the Japanese locale
 * and Qt's Japanese catalogue, then sets the application's name, version, window icon and desktop
 * file name. The translator takes QCoreApplication::instance() as its parent.
 */
#include "app/ProgramStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "KorvelConfig.h"
#include "app/ErrorDisplay.h"

// The program's icon is compiled into the window library; a static library must register its
// resources itself.
static void InitProgramImages() { Q_INIT_RESOURCE(program); }

namespace korvel::app {

namespace {

// The icon's sizes in the resources, rendered from packaging/icons/korvel.svg.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Qt's catalogue for the modules the window uses (Core, Gui and Widgets are all in qtbase).
constexpr const char* kQtCatalogue = "qtbase_ja";

}  // namespace

// Options are read until a bare "--", and after it every argument is a file, even one starting
// with "-". --help and --version answer at once, so ["-x", "--help"] gives Help although -x is
// unknown. Only the first unknown option is reported, and a lone "-" counts as a file because an
// option needs more than one character.
StartRequest ParseStartArguments(const QStringList& Arguments) {
  StartRequest request;
  QStringList files;
  bool options = true;
  for (const QString& argument : Arguments) {
    if (options && argument == QLatin1String("--")) {
      options = false;
    } else if (options && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      return {StartRequest::Action::Help, {}, {}};
    } else if (options && argument == QLatin1String("--version")) {
      return {StartRequest::Action::Version, {}, {}};
    } else if (options && argument.size() > 1 && argument.startsWith(u'-')) {
      if (request.Error.isEmpty()) request.Error = QStringLiteral("unknown option %1").arg(argument);
    } else {
      files << argument;
    }
  }
  // A second file is an error only when no option was wrong, so the unknown-option message wins.
  if (request.Error.isEmpty() && files.size() > 1)
    request.Error = QStringLiteral("korvel opens one FILE at a time");
  if (!request.Error.isEmpty()) {
    request.What = StartRequest::Action::Wrong;
    return request;
  }
  if (!files.isEmpty()) request.File = files.first();
  return request;
}

QString StartUsage() {
  return QStringLiteral(
      "usage: korvel [FILE]\n"
      "       korvel --help | --version\n"
      "Opens the Korvel window, which stamps a price tag or a sold-out tag onto a card picture;\n"
      "FILE, a BMP, PNG or GIF card, is opened at start.\n");
}

QString VersionLine() { return QStringLiteral("korvel " KORVEL_VERSION); }

bool InstallJapaneseTranslations() {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // Installed once: a second translator for the same texts would only shadow the first.
  static QTranslator* translator = nullptr;
  // After a failed load, translator is still null, so a later call tries again; the default locale
  // is set on every call.
  if (translator) return true;
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load(QString::fromLatin1(kQtCatalogue),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The catalogue was not found, so the translator that was never installed is freed and the
    // caller decides what to report.
    delete loaded;
    return false;
  }
  QCoreApplication::installTranslator(loaded);
  translator = loaded;
  return true;
}

QIcon ProgramIcon() {
  InitProgramImages();
  QIcon icon;
  // Each size is its own file in the resources; QIcon picks among them by the size asked for.
  for (const int size : kIconSizes)
    icon.addFile(QStringLiteral(":/program/korvel-%1.png").arg(size), QSize(size, size));
  return icon;
}

void SetUpApplication() {
  // A missing catalogue is only reported on standard error; start-up goes on with Qt's texts in
  // English.
  if (!InstallJapaneseTranslations())
    std::fprintf(stderr, "korvel: Qt's Japanese translations (%s) are not in %s; Qt's own texts "
                         "stay in English\n",
                 kQtCatalogue,
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
  QApplication::setWindowIcon(ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("korvel"));
}

}  // namespace korvel::app
