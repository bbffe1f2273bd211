; The installer of milmm for Windows: a per-user install, with no
; administrator rights, into %LOCALAPPDATA%\Programs\milmm (or the folder
; /D= names), a Start-menu shortcut, and an entry in Settings -> Apps.
; Built by scripts/windows-package:
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DLISTS=DIR
;            -DICON=milmm.ico -DOUTFILE=setup.exe milmm.nsi
; LISTS holds install.nsh and uninstall.nsh, which name the files and
; folders of the unpacked Windows package one by one, so that the
; uninstaller removes what was installed and nothing else.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh

!define TITLE "mil / mm 单位转换工具"
; A file name cannot hold "/": the shortcut has U+2215 DIVISION SLASH there.
!define SHORTCUT "mil ∕ mm 单位转换工具.lnk"
!define PUBLISHER "milmm换算站 example.com"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\milmm"
; milmm.exe holds this mutex while it runs (main.cpp).
!define RUNNING_MUTEX "Local\milmm-running"

Name "${TITLE}"
BrandingText "milmm ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\milmm"
; Installing again offers the folder of the installation already there.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\milmm.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; The version resource of setup.exe, in Chinese and in English. The English
; block needs only its language id: the installer's texts stay Chinese.
!define LANG_ENGLISH_US 1033
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${TITLE}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${TITLE} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "ProductName" "milmm"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "FileDescription" "milmm setup"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH_US} "LegalCopyright" "© 2026 ${PUBLISHER}"

; Waits until milmm is not running: while its mutex or its window is there,
; asks the user to close it, 重试 or 取消. On 取消, and at once in silent
; mode, the (un)installer ends with status 2, having changed nothing: it is
; called before any file or key is written or removed.
!macro WAIT_UNTIL_CLOSED prefix
Function ${prefix}WaitUntilClosed
  ${Do}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    ${If} $0 P<> 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${Else}
      FindWindow $0 "TkTopLevel" "${TITLE}"
    ${EndIf}
    ${If} $0 P= 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${TITLE} 正在运行。$\r$\n请先关闭它，再点“重试”；点“取消”则什么也不改动并退出。" \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED ""
!insertmacro WAIT_UNTIL_CLOSED "un."

Section "${TITLE}" program
  SectionIn RO
  ; Again: milmm may have been started while the pages were shown.
  Call WaitUntilClosed
  ; An installation already there, in this folder or another, is removed by
  ; its own uninstaller first (_?= makes it run in place and wait), so no
  ; file of an older version stays behind.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !include "${LISTS}\install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"  ; the shortcut's working folder
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\milmm.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\milmm.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  SectionGetSize ${program} $0  ; KiB, as EstimatedSize counts
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "DesktopShortcut" 0
SectionEnd

Section /o "桌面快捷方式" desktop
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\milmm.exe"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "DesktopShortcut" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${program} "milmm 程序本身、它所需的 Tcl/Tk 文件和“开始”菜单中的快捷方式（必选）。"
  !insertmacro MUI_DESCRIPTION_TEXT ${desktop} "在桌面上放一个启动 milmm 的快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  Call WaitUntilClosed
  ; A reinstall keeps the desktop shortcut if the user had chosen it.
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "DesktopShortcut"
  ${If} $0 = 1
    !insertmacro SelectSection ${desktop}
  ${EndIf}
FunctionEnd

Function un.onInit
  Call un.WaitUntilClosed
FunctionEnd

Section "Uninstall"
  Call un.WaitUntilClosed
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  !include "${LISTS}\uninstall.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Empty folders only: the user's own files in them stay, and so do they.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
