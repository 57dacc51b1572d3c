# The product's names, as the version resources and the installer show them.
set(VELMORA_PRODUCT "Velmora")
set(VELMORA_PUBLISHER "Velmora")

# The toolbar class `Bar`: its class identifier is what Internet Explorer's toolbar list names, and the
# installer writes it there. The toolbar's IDL is the source of truth once it exists
# (src/toolbar/win32/*.idl, coclass Bar: see installer/CMakeLists.txt); until then, and as the value that IDL
# is to carry, it is fixed here.
set(VELMORA_BAR_CLSID "{E56A0E5C-38E7-446D-9CBB-C2DEA9162E73}")
set(VELMORA_BAR_PROGID "Velmora.Bar")

# The start-up entry the configuration manager writes under "Software\Microsoft\Windows\CurrentVersion\Run";
# the uninstaller removes it.
set(VELMORA_RUN_ENTRY "Velmora Config Manager")

# Internet Explorer's elevation policies (Protected Mode): one entry for each server the toolbar starts (the
# engine, the configuration manager), so that a browser at low integrity starts it silently at medium
# integrity instead of asking the user every time. The installer writes them, the uninstaller removes exactly
# these two; fixed once, never to change.
set(VELMORA_ELEVATION_ENGINE "{4255D29C-CE58-48F3-87A5-1B62583492C1}")
set(VELMORA_ELEVATION_CONFIG "{E563C36B-8260-4400-8BD8-80D4BC7445FB}")
