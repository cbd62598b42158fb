; The Windows installer, korvel-setup-VERSION.exe, made by make-installer with makensis (NSIS 3).
; Defines from make-installer:
;   VERSION    the program's version (1.0)
;   STAGE      the installed tree: bin\korvel.exe, bin\korvel-cli.exe, share\korvel\...
;   FILES      files.nsh: puts every file of STAGE under $INSTDIR
;   UNFILES    unfiles.nsh: deletes them again, and their folders when empty
;   ICON       korvel.ico
;   SIZE_KB    what the installation takes, for the list of installed apps
;   OUTFILE    the installer to write
;
; It installs for the current user, with no administrator rights, into
; %LOCALAPPDATA%\Programs\Korvel: the programs in bin\, the default pictures and sample cards in
; share\korvel\, where the installed programs look for them, and which makes them keep their
; settings in %APPDATA%\korvel\ rather than among the programs. korvel.exe is added to "Open with"
; for .bmp, .png and .gif without becoming any type's default program.
; A 64-bit installer for the 64-bit programs; Unicode throughout.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; The name korvel-setup-VERSION.exe is what users look for. makensis warns that Windows guesses
; such a program to be an installer needing administrator rights; the manifest that
; RequestExecutionLevel writes tells Windows otherwise.
!pragma warning disable 9000
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Korvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvel"
!define PROGID "Korvel.Picture"
!define APP_KEY "Software\Classes\Applications\korvel.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvel"
; A new version goes where the last one was put.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Korvel developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\korvel.exe"
!define MUI_UNCOMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for a system whose language is neither; NSIS picks the user's
; own when it is one of these.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString ProgramSection ${LANG_ENGLISH} "Korvel"
LangString ProgramSection ${LANG_JAPANESE} "Korvel"
LangString SettingsSection ${LANG_ENGLISH} "Your settings (korvel.ini)"
LangString SettingsSection ${LANG_JAPANESE} "設定 (korvel.ini)"
LangString ShortcutDescription ${LANG_ENGLISH} "Stamp a price tag onto a card picture"
LangString ShortcutDescription ${LANG_JAPANESE} "カード画像に値札を押します"

Section "Korvel" SecProgram
  SectionIn RO
  SetShellVarContext current
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Korvel.lnk" "$INSTDIR\bin\korvel.exe" "" \
    "$INSTDIR\bin\korvel.exe" 0 SW_SHOWNORMAL "" "$(ShortcutDescription)"

  ; "Open with": the program, the types it opens, and a file type of its own that each picture
  ; type lists among its other programs. No type's default is changed.
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" '"$INSTDIR\bin\korvel.exe",0'
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\bin\korvel.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Korvel card picture"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\bin\korvel.exe",0'
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\bin\korvel.exe" "%1"'
  !macro OpenWith EXT
    WriteRegStr HKCU "${APP_KEY}\SupportedTypes" "${EXT}" ""
    WriteRegNone HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  !macroend
  !insertmacro OpenWith ".bmp"
  !insertmacro OpenWith ".png"
  !insertmacro OpenWith ".gif"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\bin\korvel.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Korvel developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; Explorer reads the "Open with" lists again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "un.$(ProgramSection)" UnSecProgram
  SectionIn RO
  SetShellVarContext current
  Delete "$SMPROGRAMS\Korvel.lnk"
  !macro NotOpenWith EXT
    DeleteRegValue HKCU "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
  !macroend
  !insertmacro NotOpenWith ".bmp"
  !insertmacro NotOpenWith ".png"
  !insertmacro NotOpenWith ".gif"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; Only what was installed: a folder that still holds anything else stays. The working folder
  ; moves out of the installation, which could not be removed while it is in use.
  SetOutPath "$TEMP"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Unticked unless asked for: on the uninstaller's page, or with /REMOVESETTINGS when silent.
Section /o "un.$(SettingsSection)" UnSecSettings
  SetShellVarContext current
  Delete "$APPDATA\korvel\korvel.ini"
  RMDir "$APPDATA\korvel"
SectionEnd

Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
