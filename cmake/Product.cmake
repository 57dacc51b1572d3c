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
