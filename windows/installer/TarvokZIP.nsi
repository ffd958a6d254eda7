; The Windows installer: a per-user installation without administrator rights into
; %LOCALAPPDATA%\Programs\TarvokZIP, a Start-menu entry, and an uninstaller (also listed in
; Apps & Features) that removes exactly what was installed. English and German.
;
; makensis -DVERSION=<x.y.z> -DFILES=<file list> -DICON=<.ico> -DLICENSEFILE=<LICENSE.txt>
;          -DOUTFILE=<installer.exe> TarvokZIP.nsi
; FILES is an include written by scripts/build-windows: the File and Delete lines of the
; portable folder's contents. -DSIGN=<command> signs the uninstaller before it is packed in
; (scripts/sign-windows): the installer itself is signed afterwards.

; A 64-bit installer for the 64-bit program: it runs wherever the program does.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
!ifdef SIGN
  !uninstfinalize '${SIGN} "%1" Uninstall.exe' = 0
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define APP "TarvokZIP"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; As the program's version resource names them.
!define PUBLISHER "The TarvokZIP developers"

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The TarvokZIP developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP}.exe"

!insertmacro MUI_PAGE_LICENSE "${LICENSEFILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString GUIDE_NAME ${LANG_ENGLISH} "TarvokZIP user guide"
LangString GUIDE_NAME ${LANG_GERMAN} "TarvokZIP Anleitung"
LangString GUIDE_FILE ${LANG_ENGLISH} "TarvokZIP.html"
LangString GUIDE_FILE ${LANG_GERMAN} "TarvokZIP-de.html"
LangString RUNNING ${LANG_ENGLISH} "TarvokZIP is running from $INSTDIR. Close it, then click Retry."
LangString RUNNING ${LANG_GERMAN} "TarvokZIP läuft aus $INSTDIR. Schließen Sie es und klicken Sie dann auf Wiederholen."

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; A running program cannot be replaced: Windows keeps its file open. Asks until it is closed;
; silent, or when the user cancels, installs nothing.
Function RefuseWhileRunning
  ${DoWhile} ${FileExists} "$INSTDIR\${APP}.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\${APP}.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RUNNING)" /SD IDCANCEL IDRETRY +2
    Abort
  ${Loop}
FunctionEnd

; The version before goes first, by its own uninstall list: files that this version no longer
; ships do not stay behind.
Function RemovePreviousVersion
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}
FunctionEnd

Section "Install"
  Call RefuseWhileRunning
  Call RemovePreviousVersion
  SetOutPath "$INSTDIR"
  !define INSTALL_FILES
  !include "${FILES}"
  !undef INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${APP}.exe" "" "$INSTDIR\${APP}.exe" 0
  CreateShortcut "$SMPROGRAMS\$(GUIDE_NAME).lnk" "$INSTDIR\$(GUIDE_FILE)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP}.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\$(GUIDE_FILE)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$SMPROGRAMS\TarvokZIP user guide.lnk"
  Delete "$SMPROGRAMS\TarvokZIP Anleitung.lnk"
  !define UNINSTALL_FILES
  !include "${FILES}"
  !undef UNINSTALL_FILES
  Delete "$INSTDIR\Uninstall.exe"
  ; Only folders that are empty now: nothing the user put there is removed.
  RMDir "$INSTDIR\LICENSES"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs" ; made by the installer where no program had made it before
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
