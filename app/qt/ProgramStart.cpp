/*
 * Turns the command line into a StartRequest and sets up the QApplication around the window. The
 * parsing, usage text and version line come from the shared korvel functions; this file only
 * converts between QString and std::string. WithoutToolkitOptions removes Qt's own options so the
 * program's arguments can be judged before Qt starts. SetUpApplication installs the Japanese Qt
 * translations, the name, version, icon and desktop file name. It needs an existing QApplication,
 * because the translator is parented to QCoreApplication::instance().
 */
#include "app/qt/ProgramStart.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "KorvelConfig.h"
#include "window/ErrorText.h"
#include "window/StartArguments.h"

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

StartRequest ParseStartArguments(const QStringList& Arguments) {
  std::vector<std::string> arguments;
  for (const QString& argument : Arguments) arguments.push_back(argument.toStdString());
  // Arguments go over as UTF-8 std::string, the form the shared parser takes.
  const TStartRequest parsed = korvel::ParseStartArguments(arguments);
  // Any action other than Help, Version or Wrong becomes Run.
  const auto action = parsed.What == TStartRequest::TAction::Help      ? StartRequest::Action::Help
                      : parsed.What == TStartRequest::TAction::Version ? StartRequest::Action::Version
                      : parsed.What == TStartRequest::TAction::Wrong   ? StartRequest::Action::Wrong
                                                                       : StartRequest::Action::Run;
  return {action, QString::fromStdString(parsed.File), QString::fromStdString(parsed.Error)};
}

QString StartUsage() { return QString::fromStdString(korvel::StartUsage()); }

QStringList WithoutToolkitOptions(const QStringList& Arguments) {
  // These options take a value, given either as "-name=value" in one argument or as the next
  // argument.
  static const QStringList withValue = {
      QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
      QStringLiteral("platformtheme"), QStringLiteral("plugin"),
      QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
      QStringLiteral("qwindowtitle"),  QStringLiteral("display"),
      QStringLiteral("geometry"),      QStringLiteral("style"),
      QStringLiteral("stylesheet"),    QStringLiteral("session"),
      QStringLiteral("name"),          QStringLiteral("title"),
      QStringLiteral("visual"),
  };
  // These options stand alone and take no value.
  static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb"),
                                    QStringLiteral("sync")};
  QStringList kept;
  for (qsizetype i = 0; i < Arguments.size(); ++i) {
    const QString& a = Arguments[i];
    // "--" and everything after it are kept unchanged, so a file given after "--" survives even
    // when it looks like a Qt option.
    if (a == QStringLiteral("--")) {
      kept += Arguments.mid(i);
      break;
    }
    // One or two leading dashes are stripped. An argument with no dash gives an empty name, which
    // matches neither list, so it is kept.
    QString name = a.startsWith(QStringLiteral("--")) ? a.mid(2) : a.startsWith(u'-') ? a.mid(1) : QString();
    if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
      // Only options that take a value are dropped in the "=" form. For example, "-style=fusion"
      // goes, while "-reverse=1" stays.
      if (withValue.contains(name.left(eq))) continue;  // -style=fusion
    } else if (withValue.contains(name)) {
      // For example, with "-style fusion card.bmp" the "fusion" is skipped along with "-style",
      // and "card.bmp" is kept.
      ++i;  // and its value
      continue;
    } else if (alone.contains(name)) {
      continue;
    }
    kept << a;
  }
  return kept;
}

QString VersionLine() { return QString::fromStdString(korvel::VersionLine()); }

bool InstallJapaneseTranslations() {
  // The locale is set before any early return, so it is in place even when loading the
  // translations fails.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  // Installed once: a second translator for the same texts would only shadow the first.
  static QTranslator* translator = nullptr;
  // After a successful load, later calls return true at once. After a failure the static stays
  // null, so the next call tries again.
  if (translator) return true;
  // The translator is parented to the application object, which deletes it. A translator that
  // fails to load is deleted here at once.
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load(QString::fromLatin1(kQtCatalogue),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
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
  // One file is added for each rendered size, so QIcon can choose the closest size for each use.
  for (const int size : kIconSizes)
    icon.addFile(QStringLiteral(":/program/korvel-%1.png").arg(size), QSize(size, size));
  return icon;
}

void SetUpApplication() {
  // Missing translations do not stop the program: a note goes to stderr and setup continues.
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
