; The Windows installer: the zip's plug-in and programs put where Windows
; hosts and users look for them, with an entry in "Apps" that removes them
; again. tools/build-windows.sh builds it with
;   makensis -DBUILD_FOLDER=build-windows/installer packaging/windows/Marrowtone.nsi
; from what CMake leaves in that folder: defines.nsh (names, version, paths),
; the icon, and files/ (the zip's contents).
;
; The installer is a 64-bit program like what it installs: Wine without its
; 32-bit part (Debian's wine64) runs it, and a 32-bit Windows, which could
; not run Marrowtone either, refuses to start it.
!ifndef BUILD_FOLDER
    !error "Give -DBUILD_FOLDER=<the Windows build>/installer (tools/build-windows.sh does)"
!endif
!include "${BUILD_FOLDER}/defines.nsh"

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "Uninstall.exe"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define CLAP_FOLDER "$COMMONFILES64\CLAP"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey FileDescription "${PRODUCT} ${VERSION} installer"
VIAddVersionKey LegalCopyright "${PUBLISHER}, GNU GPL version 3"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; An upgrade goes where the installed version is.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

; An older (or the same) version is removed by its own uninstaller first, so
; that nothing it installed and this version does not, a component now
; unticked included, is left behind, and the entry in "Apps" is this one's.
Section "-Remove the installed version"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        DetailPrint "Removing the installed version from $0"
        ; _? runs it in place, so ExecWait waits for it to finish.
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0'
        Delete "$0\${UNINSTALLER}"
    ${EndIf}
SectionEnd

Section "VST3 plug-in" SectionVst3
    ; The bundle is ours as a whole: files an older version left in it go.
    RMDir /r "${VST3_BUNDLE}"
    SetOutPath "${VST3_BUNDLE}"
    File /r "${FILES}/${PRODUCT}.vst3/*"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" InstalledVST3 1
SectionEnd

; The CLAP is offered when the Windows build ships one (a Marrowtone.clap
; among the zip's files), which a build without CLAP headers does not.
!if /FileExists "${FILES}/${PRODUCT}.clap"
Section "CLAP plug-in" SectionClap
    SetOutPath "${CLAP_FOLDER}"
    File "${FILES}/${PRODUCT}.clap"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" InstalledCLAP 1
SectionEnd
!define CLAP_OFFERED
!endif

Section "Standalone app and renderer" SectionApp
    SetOutPath "$INSTDIR"
    File "${FILES}/${PRODUCT}.exe"
    File "${FILES}/marrowtone-render.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" InstalledApp 1
SectionEnd

Section "-Register the uninstaller"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ; Kilobytes, as "Apps" shows them, of the components chosen (the CLAP's
    ; section, when there is one, lies between these two).
    StrCpy $1 0
    ${ForEach} $0 ${SectionVst3} ${SectionApp} + 1
        ${If} ${SectionIsSelected} $0
            SectionGetSize $0 $2
            IntOp $1 $1 + $2
        ${EndIf}
    ${Next}

    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" URLInfoAbout "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\${UNINSTALLER},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst3} "The VST3 plug-in, in $COMMONFILES64\VST3, where every VST3 host looks."
    !ifdef CLAP_OFFERED
        !insertmacro MUI_DESCRIPTION_TEXT ${SectionClap} "The CLAP plug-in, in $COMMONFILES64\CLAP, where every CLAP host looks."
    !endif
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionApp} "Marrowtone as an app of its own (in the Start menu) and marrowtone-render.exe, which renders audio files from the command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; Removes what the registry says was installed, and nothing else: the
; user's presets in %APPDATA% stay, as does anything else in the folders.
Section "Uninstall"
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" InstalledVST3
    ${If} $0 == 1
        RMDir /r "${VST3_BUNDLE}"
        RMDir "$COMMONFILES64\VST3"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" InstalledCLAP
    ${If} $0 == 1
        Delete "${CLAP_FOLDER}\${PRODUCT}.clap"
        RMDir "${CLAP_FOLDER}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" InstalledApp
    ${If} $0 == 1
        Delete "$SMPROGRAMS\${PRODUCT}.lnk"
        Delete "$INSTDIR\${PRODUCT}.exe"
        Delete "$INSTDIR\marrowtone-render.exe"
    ${EndIf}
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${PUBLISHER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
