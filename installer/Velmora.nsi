; Velmora-Setup.exe: installs Velmora for every user of a 64-bit Windows machine, registers its servers and
; the toolbar in both registry views, and removes it all again. With VELMORA_X86 defined the same script
; makes Velmora-Setup-x86.exe, which installs the 32-bit build on 32-bit Windows (one registry view there).
; Built by the `installer` target (installer/CMakeLists.txt), which passes the file paths as defines: a file
; is packed only when its define is set, so the script follows what the build has made.
;
; Command line: /S installs silently; /D=<folder> (last, unquoted) chooses the folder. The uninstaller takes
; /S too; silently it keeps the user's settings.

Unicode true
!ifdef VELMORA_X86
  Target x86-unicode
  !define VELMORA_PROGRAM_FILES "$PROGRAMFILES"
  !define VELMORA_OTHER_SETUP "Velmora-Setup.exe"
!else
  ; A 64-bit installer: it writes the 64-bit registry view natively and runs under a 64-bit-only Wine.
  Target amd64-unicode
  !define VELMORA_PROGRAM_FILES "$PROGRAMFILES64"
  !define VELMORA_OTHER_SETUP "Velmora-Setup-x86.exe"
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

; ---- A release as users receive it --------------------------------------------------------------------
; The packed files keep no time of their own (they get the time of the installation): the installer is then
; the same bytes whenever and wherever it is built.
SetDateSave off
; A release names its installers with their version (scripts/release.sh): the message that sends the user to
; the other one names it so.
!ifdef VELMORA_RELEASE_NAMES
  !ifdef VELMORA_X86
    !define /redef VELMORA_OTHER_SETUP "Velmora-Setup-${VELMORA_VERSION}.exe"
  !else
    !define /redef VELMORA_OTHER_SETUP "Velmora-Setup-x86-${VELMORA_VERSION}.exe"
  !endif
!endif
; Given a signing command (installer/RunMakensis.cmake passes scripts/sign-file.sh when a certificate is
; given), the uninstaller is signed as it is written into the installer, and the installer once it is made.
!ifdef VELMORA_SIGN
  !uninstfinalize '"${VELMORA_SIGN}" "%1"' = 0
  !finalize '"${VELMORA_SIGN}" "%1"' = 0
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinVer.nsh
!include "${VELMORA_IDS}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define TOOLBAR_KEY "Software\Microsoft\Internet Explorer\Toolbar"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define ELEVATION_KEY "Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy"
!define SETTINGS_KEY "Software\Velmora"
!define START_MENU "$SMPROGRAMS\${VELMORA_PRODUCT}"
!define CONFIG_SHORTCUT "Velmora Configuration Manager.lnk"
!define UNINSTALL_SHORTCUT "Uninstall Velmora.lnk"
!define UNINSTALLER "Uninstall.exe"
!define ENGINE_LOG "ClosedWndLog.log"
; The 32-bit toolbar lives in a folder of its own, under the same file name.
!define X86_FOLDER "x86"

Name "${VELMORA_PRODUCT}"
OutFile "${VELMORA_OUTFILE}"
InstallDir "${VELMORA_PROGRAM_FILES}\${VELMORA_PRODUCT}"
; A reinstall goes where the last installation went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${VELMORA_PRODUCT} ${VELMORA_VERSION}"

VIProductVersion "${VELMORA_VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${VELMORA_PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${VELMORA_PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${VELMORA_PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VELMORA_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VELMORA_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${VELMORA_PUBLISHER}"

Var RegistrationFailed
Var RemoveSettings
Var RemoveSettingsBox

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef VELMORA_OSPRYCON
  ; Unticked by the user, or never shown in silent mode: the configuration manager is not started.
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_TEXT "Start the Velmora Configuration Manager"
  !define MUI_FINISHPAGE_RUN_FUNCTION StartConfigManager
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.SettingsPage un.SettingsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- The files: one list, packed by the installer and removed by the uninstaller ----------------------
; VelmoraPack also writes each packed name into VELMORA_FILE_LIST (emptied first by RunMakensis.cmake),
; which the Wine suite checks an installation against.

!macro VelmoraPack SOURCE NAME
  File "/oname=${NAME}" "${SOURCE}"
  !appendfile "${VELMORA_FILE_LIST}" "${NAME}$\n"
!macroend
!macro VelmoraRemove SOURCE NAME
  Delete "$INSTDIR\${NAME}"
!macroend

!macro VelmoraFiles ACTION
  !define VELMORA_FILE_ACTION ${ACTION}
  !insertmacro ${ACTION} "${VELMORA_OSPRY}" "Ospry.exe"
  !insertmacro ${ACTION} "${VELMORA_KTKBDHK}" "KTKBDHK.DLL"
  !ifdef VELMORA_OSPRYBAR
    !insertmacro ${ACTION} "${VELMORA_OSPRYBAR}" "Osprybar.dll"
  !endif
  !ifdef VELMORA_OSPRYBAR32
    !insertmacro ${ACTION} "${VELMORA_OSPRYBAR32}" "${X86_FOLDER}\Osprybar.dll"
  !endif
  !ifdef VELMORA_OSPRYCON
    !insertmacro ${ACTION} "${VELMORA_OSPRYCON}" "Osprycon.exe"
  !endif
  !ifdef VELMORA_LOADER
    !insertmacro ${ACTION} "${VELMORA_LOADER}" "VelmoraConfigLoader.exe"
  !endif
  !ifdef VELMORA_SOUND
    !insertmacro ${ACTION} "${VELMORA_SOUND}" "Arc.wav"
  !endif
  !include "${VELMORA_EXTRA_FILES}"
  !undef VELMORA_FILE_ACTION
!macroend

; ---- Shared by the installer and the uninstaller ------------------------------------------------------

; PROCESSENTRY32W: its size and where its file name lies, at each width.
!ifdef VELMORA_X86
  !define PROCESS_ENTRY_SIZE 556
  !define PROCESS_ENTRY_NAME 36
!else
  !define PROCESS_ENTRY_SIZE 568
  !define PROCESS_ENTRY_NAME 44
!endif
!macro VelmoraEndProgram UN NAME AT_ONCE
  Push ${AT_ONCE}
  Push ${NAME}
  Call ${UN}EndProgram
!macroend

!macro VelmoraShared UN
  ; Pushes 1 when the file exists and a running program holds it (a running program's image cannot be
  ; opened for writing), 0 otherwise. Opening for append changes nothing.
  Function ${UN}InUse
    Exch $0
    Push $1
    ${If} ${FileExists} "$0"
      ClearErrors
      FileOpen $1 "$0" a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $1
        StrCpy $0 0
      ${EndIf}
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; Waits up to $1 quarter-seconds for the file $0 to be free; $2 = 1 when it is.
  Function ${UN}WaitUntilFree
    Push $3
    StrCpy $3 0
    ${Do}
      Push "$0"
      Call ${UN}InUse
      Pop $2
      ${If} $2 == 0
        StrCpy $2 1
        ${Break}
      ${EndIf}
      ${If} $3 >= $1
        StrCpy $2 0
        ${Break}
      ${EndIf}
      Sleep 250
      IntOp $3 $3 + 1
    ${Loop}
    Pop $3
  FunctionEnd

  ; Ends every running program whose file name is the first argument; the second is 1 to end it at once, 0
  ; to ask it to close. taskkill does it where Windows has one (XP Professional and later); XP Home has
  ; none, and there (or with VELMORA_AS_WINDOWS_XP=1, the test switch of the Windows XP runs) each such
  ; process is found with the tool help functions (Windows XP and later) and ended at once.
  Function ${UN}EndProgram
    Exch $0
    Exch
    Exch $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    ReadEnvStr $2 VELMORA_AS_WINDOWS_XP
    ${If} $2 != 1
    ${AndIf} ${FileExists} "$SYSDIR\taskkill.exe"
      ${If} $1 == 1
        nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM $0'
      ${Else}
        nsExec::Exec '"$SYSDIR\taskkill.exe" /IM $0'
      ${EndIf}
      Pop $2
    ${Else}
      System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p.r2'
      ${If} $2 P<> -1
        System::Alloc ${PROCESS_ENTRY_SIZE}
        Pop $3
        System::Call '*$3(i ${PROCESS_ENTRY_SIZE})'
        System::Call 'kernel32::Process32FirstW(p r2, p r3) i.r4'
        ${DoWhile} $4 <> 0
          System::Call '*$3(i, i, i .r5)'
          IntPtrOp $6 $3 + ${PROCESS_ENTRY_NAME}
          System::Call '*$6(&w260 .r7)'
          ${If} $7 == $0
            System::Call 'kernel32::OpenProcess(i 1, i 0, i r5) p.r8'
            ${If} $8 P<> 0
              System::Call 'kernel32::TerminateProcess(p r8, i 1)'
              System::Call 'kernel32::CloseHandle(p r8)'
            ${EndIf}
          ${EndIf}
          System::Call 'kernel32::Process32NextW(p r2, p r3) i.r4'
        ${Loop}
        System::Free $3
        System::Call 'kernel32::CloseHandle(p r2)'
      ${EndIf}
    ${EndIf}
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd

  ; Ends the configuration manager (asked to close, then made to) and waits for the engine, which ends by
  ; itself once its last client is gone; an engine still held by open browser windows is ended after
  ; asking (or at once in silent mode), so that no file stays in use.
  Function ${UN}EndRunningPrograms
    Push $0
    Push $1
    Push $2
    StrCpy $0 "$INSTDIR\Osprycon.exe"
    Push $0
    Call ${UN}InUse
    Pop $2
    ${If} $2 == 1
      DetailPrint "Closing the Velmora Configuration Manager"
      !insertmacro VelmoraEndProgram "${UN}" Osprycon.exe 0
      StrCpy $1 20
      Call ${UN}WaitUntilFree
      ${If} $2 == 0
        !insertmacro VelmoraEndProgram "${UN}" Osprycon.exe 1
        StrCpy $1 20
        Call ${UN}WaitUntilFree
      ${EndIf}
    ${EndIf}

    StrCpy $0 "$INSTDIR\Ospry.exe"
    Push $0
    Call ${UN}InUse
    Pop $2
    ${If} $2 == 1
      DetailPrint "Waiting for the Velmora engine to end"
      ${Do}
        StrCpy $1 40
        Call ${UN}WaitUntilFree
        ${If} $2 == 1
          ${Break}
        ${EndIf}
        ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The Velmora engine is still running. Close every Internet Explorer window and choose Retry, or choose Cancel to end the engine now." /SD IDCANCEL IDRETRY`
          !insertmacro VelmoraEndProgram "${UN}" Ospry.exe 1
          StrCpy $1 20
          Call ${UN}WaitUntilFree
          ${Break}
        ${EndIf}
      ${Loop}
    ${EndIf}
    Pop $2
    Pop $1
    Pop $0
  FunctionEnd

  ; Runs a command line and sets $RegistrationFailed when it cannot start or does not return 0.
  Function ${UN}RunRegistration
    Exch $0
    Push $1
    DetailPrint "$0"
    ClearErrors
    ExecWait '$0' $1
    ${If} ${Errors}
    ${OrIf} $1 != 0
      DetailPrint "Failed ($1): $0"
      StrCpy $RegistrationFailed 1
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro VelmoraShared ""
!insertmacro VelmoraShared "un."

; The 32-bit regsvr32: present on 64-bit Windows; absent, or unable to start, where the machine runs no
; 32-bit programs (a 64-bit-only Wine). There the 32-bit toolbar is copied but not registered.
!macro Velmora32BitRegsvr OUT
  StrCpy ${OUT} ""
  ${If} ${FileExists} "$WINDIR\SysWOW64\regsvr32.exe"
    StrCpy ${OUT} "$WINDIR\SysWOW64\regsvr32.exe"
  ${EndIf}
!macroend

; The machine's own registry view: the 64-bit one on 64-bit Windows; 32-bit Windows has only one.
!macro VelmoraNativeView
  !ifndef VELMORA_X86
    SetRegView 64
  !endif
!macroend

; Internet Explorer in Protected Mode runs the toolbar at low integrity; these policies let it start the
; engine and the configuration manager silently at medium integrity (Policy 3) instead of asking the user
; each time. The browser reads them in the registry view of its own width, so both views get them; other
; programs' policies under the same key are never touched.
!macro VelmoraElevationPolicy GUID APP CLSID
  WriteRegStr HKLM "${ELEVATION_KEY}\${GUID}" "AppName" "${APP}"
  WriteRegStr HKLM "${ELEVATION_KEY}\${GUID}" "AppPath" "$INSTDIR"
  WriteRegStr HKLM "${ELEVATION_KEY}\${GUID}" "CLSID" "${CLSID}"
  WriteRegDWORD HKLM "${ELEVATION_KEY}\${GUID}" "Policy" 3
!macroend
!macro VelmoraElevationPolicies
  !insertmacro VelmoraElevationPolicy "${VELMORA_ELEVATION_ENGINE}" "Ospry.exe" "${VELMORA_ENGINE_CLSID}"
  !ifdef VELMORA_OSPRYCON & VELMORA_CONFIG_CLSID
    !insertmacro VelmoraElevationPolicy "${VELMORA_ELEVATION_CONFIG}" "Osprycon.exe" "${VELMORA_CONFIG_CLSID}"
  !endif
!macroend

; ---- Windows XP, the oldest Windows Velmora runs on --------------------------------------------------------
; Everything here works on Windows XP SP3 (32-bit) and XP Professional x64 Edition and later; what only later
; Windows has is asked for by name or skipped there.

; Stops with a clear message on a Windows older than the floor; the exit code is ERROR_OLD_WIN_VERSION. The
; 32-bit XP needs its Service Pack 3; XP x64 (NT 5.2, which WinVer.nsh counts as XP) had two, and any will do.
!macro VelmoraRequireWindowsXp
  StrCpy $0 0
  ${IfNot} ${AtLeastWinXP}
    StrCpy $0 1
  !ifdef VELMORA_X86
  ${ElseIf} ${IsWinXP}
  ${AndIfNot} ${AtLeastServicePack} 3
    StrCpy $0 1
  !endif
  ${EndIf}
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "${VELMORA_PRODUCT} needs Windows XP with Service Pack 3, or a later Windows." /SD IDOK
    SetErrorLevel 1150
    Quit
  ${EndIf}
!macroend

; The engine writes its log beside itself, as the signed-in user: the users may modify that file (and only
; it) in the program folder. Granted with the security functions of Windows XP and later (icacls came with
; Vista): the file's own entry allows the Users group (BU, S-1-5-32-545) to modify (read, write, execute,
; delete: 0x1301BF), and what it inherits from the folder stays (an unprotected DACL). A failure counts as
; a failed registration: a limited user's engine would write no log.
Function GrantUsersTheLog
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:(A;;0x1301bf;;;BU)", i 1, *p .r1, p 0) i.r0'
  ${If} $0 <> 0
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i.r0'
    ${If} $0 <> 0
      ; SE_FILE_OBJECT; DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION
      System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR\${ENGINE_LOG}", i 1, i 0x20000004, p 0, p 0, p r3, p 0) i.r0'
    ${Else}
      StrCpy $0 "no DACL"
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r1)'
  ${Else}
    StrCpy $0 "no descriptor"
  ${EndIf}
  ${If} $0 != 0
    DetailPrint "Failed ($0): the users' right to write $INSTDIR\${ENGINE_LOG}"
    StrCpy $RegistrationFailed 1
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ---- Install -------------------------------------------------------------------------------------------

; A browser open during the installation takes the new policies at once instead of asking until it is
; restarted: Internet Explorer 7 and later offer IERefreshElevationPolicy in ieframe.dll; without it
; (IE 6, Wine) there is nothing to refresh. Protected Mode, and with it the policies, exists from Vista on:
; on XP the policies are written all the same (IE 7 and 8 there ignore them, an upgrade to Vista keeps them)
; and nothing is refreshed.
Function RefreshElevationPolicy
  ${IfNot} ${AtLeastWinVista}
    Return
  ${EndIf}
  Push $0
  Push $1
  Push $2
  ; By its full path: the installer's own folder (often Downloads) may hold any file of that name.
  System::Call 'kernel32::LoadLibraryW(w "$SYSDIR\ieframe.dll") p.r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::GetProcAddress(p r0, m "IERefreshElevationPolicy") p.r1'
    ${If} $1 P<> 0
      System::Call '::$1() i.r2'
      DetailPrint "Internet Explorer's elevation policies refreshed ($2)"
    ${EndIf}
    System::Call 'kernel32::FreeLibrary(p r0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  SetShellVarContext all
  !insertmacro VelmoraRequireWindowsXp
  !insertmacro VelmoraNativeView
  !ifdef VELMORA_X86
    ${If} ${RunningX64}
  !else
    ${IfNot} ${RunningX64}
  !endif
    MessageBox MB_OK|MB_ICONSTOP "This installer is not for this version of Windows: run ${VELMORA_OTHER_SETUP}." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Installing ${VELMORA_PRODUCT} needs administrator rights." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
  StrCpy $RegistrationFailed 0
FunctionEnd

!ifdef VELMORA_OSPRYCON
; The installer runs elevated; the configuration manager writes the user's own settings, so it is started
; through the shell, as the signed-in user.
Function StartConfigManager
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Osprycon.exe"'
FunctionEnd
!endif

; An installation in another folder is removed first (silently, so the settings stay): two copies would
; fight over the same registrations, and the old files would be left behind.
Function RemoveInstallationElsewhere
  Push $0
  Push $1
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint "Removing the installation in $0"
    ; _?= runs the uninstaller in place and waits for it; it cannot delete itself then.
    ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
    Delete "$0\${UNINSTALLER}"
    RMDir "$0"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Section "Velmora" SecMain
  SectionIn RO
  Call RemoveInstallationElsewhere
  ; A reinstall replaces files that running programs would otherwise hold.
  Call EndRunningPrograms

  SetOutPath "$INSTDIR"
  !ifdef VELMORA_OSPRYBAR32
    CreateDirectory "$INSTDIR\${X86_FOLDER}"
  !endif
  !insertmacro VelmoraFiles VelmoraPack
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The engine writes its log beside itself, as the signed-in user: the file is made here and the users
  ; may change it (and only it) in the program folder. An existing log is kept.
  ${IfNot} ${FileExists} "$INSTDIR\${ENGINE_LOG}"
    FileOpen $0 "$INSTDIR\${ENGINE_LOG}" w
    FileClose $0
  ${EndIf}
  Call GrantUsersTheLog

  ; The servers register themselves (classes, ProgIDs, type libraries) in the 64-bit view.
  Push '"$INSTDIR\Ospry.exe" /RegServer'
  Call RunRegistration
  !ifdef VELMORA_OSPRYCON
    Push '"$INSTDIR\Osprycon.exe" /RegServer'
    Call RunRegistration
  !endif
  !ifndef VELMORA_X86
    ; 32-bit clients of the 64-bit servers marshal through the 32-bit view's keys.
    SetRegView 32
    !insertmacro VelmoraMarshal32_Ospry "$INSTDIR\Ospry.exe"
    !ifdef VELMORA_OSPRYCON
      !ifmacrodef VelmoraMarshal32_Osprycon
        !insertmacro VelmoraMarshal32_Osprycon "$INSTDIR\Osprycon.exe"
      !endif
    !endif
    SetRegView 64
  !endif

  ; The toolbar: each width registers in its own view, and Internet Explorer of that width lists it.
  !ifdef VELMORA_OSPRYBAR
    Push '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\Osprybar.dll"'
    Call RunRegistration
    WriteRegStr HKLM "${TOOLBAR_KEY}" "${VELMORA_BAR_CLSID}" ""
  !endif
  !ifdef VELMORA_OSPRYBAR32
    !insertmacro Velmora32BitRegsvr $1
    ${If} $1 != ""
      ClearErrors
      ExecWait '"$1" /s "$INSTDIR\${X86_FOLDER}\Osprybar.dll"' $0
      ${If} ${Errors}
        DetailPrint "No 32-bit subsystem: the 32-bit toolbar is not registered"
      ${ElseIf} $0 != 0
        DetailPrint "Failed ($0): 32-bit registration of the toolbar"
        StrCpy $RegistrationFailed 1
      ${Else}
        SetRegView 32
        WriteRegStr HKLM "${TOOLBAR_KEY}" "${VELMORA_BAR_CLSID}" ""
        SetRegView 64
      ${EndIf}
    ${Else}
      DetailPrint "No 32-bit subsystem: the 32-bit toolbar is not registered"
    ${EndIf}
  !endif

  !insertmacro VelmoraElevationPolicies
  !ifndef VELMORA_X86
    SetRegView 32
    !insertmacro VelmoraElevationPolicies
    SetRegView 64
  !endif
  Call RefreshElevationPolicy

  CreateDirectory "${START_MENU}"
  !ifdef VELMORA_OSPRYCON
    CreateShortcut "${START_MENU}\${CONFIG_SHORTCUT}" "$INSTDIR\Osprycon.exe"
  !endif
  CreateShortcut "${START_MENU}\${UNINSTALL_SHORTCUT}" "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${VELMORA_PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VELMORA_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VELMORA_PUBLISHER}"
  !ifdef VELMORA_OSPRYCON
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Osprycon.exe,0"
  !else
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
  !endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ${If} $RegistrationFailed == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "Some parts of ${VELMORA_PRODUCT} could not be registered; see the details. Running the installer again may help." \
      /SD IDOK
    SetErrorLevel 3
  ${EndIf}
SectionEnd

; ---- Uninstall -----------------------------------------------------------------------------------------

Function un.onInit
  SetShellVarContext all
  !insertmacro VelmoraNativeView
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "Removing ${VELMORA_PRODUCT} needs administrator rights." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
  StrCpy $RegistrationFailed 0
  ; Kept unless the user ticks the box; silent uninstalls never show it.
  StrCpy $RemoveSettings 0
FunctionEnd

Function un.SettingsPage
  !insertmacro MUI_HEADER_TEXT "Your settings" "Choose whether your Velmora settings go too."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u \
    "Your settings (excluded sites, banner sizes, search engines and options) stay, so that a later installation finds them again."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "&Remove my Velmora settings as well"
  Pop $RemoveSettingsBox
  nsDialogs::Show
FunctionEnd

Function un.SettingsPageLeave
  ${NSD_GetState} $RemoveSettingsBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${EndIf}
FunctionEnd

; Unregisters what is there to ask; the keys are then removed by name, so that a server whose file is gone
; leaves nothing behind either.
!macro UnregisterServer FILE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    Push '"$INSTDIR\${FILE}" /UnregServer'
    Call un.RunRegistration
  ${EndIf}
!macroend

!macro ForgetInCurrentView
  !insertmacro VelmoraForgetServerKeys
  DeleteRegValue HKLM "${TOOLBAR_KEY}" "${VELMORA_BAR_CLSID}"
  DeleteRegValue HKLM "${RUN_KEY}" "${VELMORA_RUN_ENTRY}"
  ; Our two policies only: the key they live in belongs to Internet Explorer and holds other programs' too.
  DeleteRegKey HKLM "${ELEVATION_KEY}\${VELMORA_ELEVATION_ENGINE}"
  DeleteRegKey HKLM "${ELEVATION_KEY}\${VELMORA_ELEVATION_CONFIG}"
!macroend

Section "Uninstall"
  Call un.EndRunningPrograms

  ${If} ${FileExists} "$INSTDIR\Osprybar.dll"
    Push '"$SYSDIR\regsvr32.exe" /u /s "$INSTDIR\Osprybar.dll"'
    Call un.RunRegistration
  ${EndIf}
  !insertmacro Velmora32BitRegsvr $1
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$INSTDIR\${X86_FOLDER}\Osprybar.dll"
    ExecWait '"$1" /u /s "$INSTDIR\${X86_FOLDER}\Osprybar.dll"'
  ${EndIf}
  !insertmacro UnregisterServer "Osprycon.exe"
  !insertmacro UnregisterServer "Ospry.exe"

  !ifndef VELMORA_X86
    SetRegView 32
    !insertmacro ForgetInCurrentView
    SetRegView 64
  !endif
  !insertmacro ForgetInCurrentView
  DeleteRegValue HKCU "${TOOLBAR_KEY}\WebBrowser" "${VELMORA_BAR_CLSID}"
  DeleteRegValue HKCU "${RUN_KEY}" "${VELMORA_RUN_ENTRY}"

  !insertmacro VelmoraFiles VelmoraRemove
  Delete "$INSTDIR\${ENGINE_LOG}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR\${X86_FOLDER}"
  ; Not recursive: a folder chosen with /D= may hold files that are not ours.
  RMDir "$INSTDIR"

  Delete "${START_MENU}\${CONFIG_SHORTCUT}"
  Delete "${START_MENU}\${UNINSTALL_SHORTCUT}"
  RMDir "${START_MENU}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $RemoveSettings == 1
    DeleteRegKey HKCU "${SETTINGS_KEY}"
  ${EndIf}
SectionEnd
