/*
 * Gives the out-of-line behaviour of the configuration manager's in-memory controls and ports.
 * List boxes and list views insert and remove items and clear a selection that falls off the end.
 * Engine popups record their calls on the engine that made them, or throw when the test asks. The
 * text reader serves prepared lines, or cuts stored bytes through the same LineSplitter the log
 * uses. The dialog host loads each editor dialog onto fresh text boxes and runs the test's script.
 * ConfigFixture ties these together: Create builds a SettingsWindow over the fixture's members,
 * and Stored reads back what it saved.
 */
#include "fakes/ConfigFakes.h"

#include <algorithm>

#include "config/LogLines.h"
#include "shared/AutomationError.h"
#include "shared/Schema.h"

namespace velmora::fakes {

// An index below zero or past the end appends, so -1 adds at the end. An index from 0 to Count()
// inserts before that position: index 2 in a list of three puts the new item third and moves the
// old third to fourth.
void FakeListBox::AddItem(const std::string& text, int32_t index) {
    if (index < 0 || index > Count()) {
        items.push_back(ControlText(text));
    } else {
        items.insert(items.begin() + index, ControlText(text));
    }
}

// After the erase, the list index is reset to -1 only when it now points past the end. An index
// below the removed row keeps its value, and one above it is not moved down.
void FakeListBox::RemoveItem(int32_t index) {
    items.erase(items.begin() + index);
    if (listIndex >= Count()) listIndex = -1;
}

// True for the list index and for any index in the extra selection, so a multi-select list reports
// the focused row and the others alike.
bool FakeListBox::Selected(int32_t index) const {
    return index == listIndex || std::find(selected.begin(), selected.end(), index) != selected.end();
}

// Rows are always appended unchecked, with empty subitems, so the returned index is the new last
// position: 0 for the first row.
int32_t FakeListView::AddItem(const std::string& text) {
    rows.push_back({ControlText(text), "", "", false});
    return Count() - 1;
}

// Only two subitem columns are stored: column 1 reads sub1 and every other column number reads
// sub2. at() throws std::out_of_range for a row that does not exist.
std::string FakeListView::SubItem(int32_t i, int32_t column) const {
    const Row& row = rows.at(static_cast<size_t>(i));
    return column == 1 ? row.sub1 : row.sub2;
}

// Writes the same field that SubItem reads for that column, cut at its first NUL.
void FakeListView::SetSubItem(int32_t i, int32_t column, const std::string& text) {
    Row& row = rows.at(static_cast<size_t>(i));
    (column == 1 ? row.sub1 : row.sub2) = ControlText(text);
}

// Same clipping as the list box: selectedIndex becomes -1 only when it now lies past the last row.
void FakeListView::RemoveItem(int32_t i) {
    rows.erase(rows.begin() + i);
    if (selectedIndex >= Count()) selectedIndex = -1;
}

// The braced list fills SettingsControls in its member order, so the order here must follow that
// struct's declaration.
SettingsControls FakeSettingsControls::View() {
    return {optStartup,    optLoadWithKiller, optLoadFromMenu, chkPlaySound,  chkBeep,         cmdSoundFile,
            cmdTestSound,  txtSpeed,          txtPause,        cboPauseKey,   lstExclude,      cmdAddURL,
            cmdRemoveURL,  lstClosedWnd,      cmdRefreshLog,   cmdAddTo,      lvwBanners,      cmdAddSize,
            cmdRemoveSize, lvwSearchURLs,     cmdAddSearch,    cmdEditSearch, cmdRemoveSearch, cmdOK,
            cmdApply,      cmdCancel,         mnuStartKiller,  mnuStopKiller, mnuPauseKiller};
}

// Keeps the order in which the messages were shown, and drops their captions and icons.
std::vector<std::string> RecordingMessages::Texts() const {
    std::vector<std::string> texts;
    for (const Shown& each : shown) texts.push_back(each.text);
    return texts;
}

namespace {

// Every popup method calls this first, so with callsFail set each one throws before it records or
// returns anything.
void Fail(FakeEngine& engine) {
    if (engine.callsFail)
        throw AutomationError(static_cast<int32_t>(0x800706BAu), "Ospry", "The RPC server is unavailable.");
}

}  // namespace

// Clears the engine's sink when the popup goes, so events is set only while a popup is held. If
// two popups are alive, the first one destroyed clears it.
FakeEnginePopup::~FakeEnginePopup() {
    engine_.events = nullptr;
}
int32_t FakeEnginePopup::CurrentStatus() {
    Fail(engine_);
    return engine_.status;
}
void FakeEnginePopup::StartKiller() {
    Fail(engine_);
    engine_.calls.push_back("StartKiller");
}
void FakeEnginePopup::StopKiller() {
    Fail(engine_);
    engine_.calls.push_back("StopKiller");
}
void FakeEnginePopup::PauseKiller() {
    Fail(engine_);
    engine_.calls.push_back("PauseKiller");
}
void FakeEnginePopup::Reset() {
    Fail(engine_);
    engine_.calls.push_back("Reset");
}
std::string FakeEnginePopup::LogFileName() {
    Fail(engine_);
    return engine_.logFileName;
}

// When unreachable it throws before recording anything. Otherwise it records the handle and type
// (the memory location is ignored) and keeps the sink so tests can raise events through it. The
// popup it returns refers to this engine, so the engine must outlive it.
std::unique_ptr<EnginePopup> FakeEngine::PopupInstance(WindowHandle lngHwnd, int32_t, int32_t nType,
                                                       EngineEvents& sink) {
    if (unreachable) throw AutomationError(429, "Osprycon", "ActiveX component can't create object");
    calls.push_back("PopupInstance " + std::to_string(lngHwnd) + " " + std::to_string(nType));
    events = &sink;
    return std::make_unique<FakeEnginePopup>(*this);
}

// Throws like PopupInstance when unreachable. It leaves events alone, which is cleared only by a
// popup's destructor.
void FakeEngine::Release(WindowHandle lngHwnd, int32_t, int32_t nType) {
    if (unreachable) throw AutomationError(429, "Osprycon", "ActiveX component can't create object");
    calls.push_back("Release " + std::to_string(lngHwnd) + " " + std::to_string(nType));
}

// A failed open returns false without calling line. A path in bytes is served from there first. A
// path in neither map yields no lines and still returns true, because files[path] inserts an empty
// entry.
bool FakeTextFiles::ReadLines(const std::string& path, const std::function<void(const std::string&)>& line) {
    if (failOpen) return false;
    if (auto it = bytes.find(path); it != bytes.end()) {
        LineSplitter splitter(kLongestLogLine, line);
        const std::string_view text = it->second;
        // With pieceSize 0 the whole text goes in one piece. Otherwise 10 bytes with pieceSize 4
        // are fed as 4, 4 and 2, since substr clips the last piece, so lines that cross a piece
        // boundary are exercised.
        const size_t step = pieceSize == 0 ? text.size() : pieceSize;
        for (size_t at = 0; at < text.size(); at += step) splitter.Feed(text.substr(at, step));
        splitter.Finish();
        return true;
    }
    for (const std::string& each : files[path]) line(each);
    return true;
}

// Counts the showing and clears unloaded. It then loads the dialog onto fresh controls and records
// what the load wrote into them. Only this dialog gets the first resize before the test's script
// runs. With no script set, unloaded stays false.
void FakeDialogHost::ShowModal(AddUrlDialog& dialog) {
    ++shown;
    unloaded = false;
    UrlControls c;
    dialog.Load({c.txtURL}, *this);
    initialTexts = {c.txtURL.text};
    dialog.Form_FirstResize();
    if (onUrl) onUrl(dialog, c);
}

// Same sequence for the banner-size dialog, recording height then width, without a first resize.
void FakeDialogHost::ShowModal(AddBannerSizeDialog& dialog) {
    ++shown;
    unloaded = false;
    BannerControls c;
    dialog.Load({c.txtHeight, c.txtWidth}, *this);
    initialTexts = {c.txtHeight.text, c.txtWidth.text};
    if (onBanner) onBanner(dialog, c);
}

// Same sequence for the search dialog, recording name then address.
void FakeDialogHost::ShowModal(AddSearchDialog& dialog) {
    ++shown;
    unloaded = false;
    SearchControls c;
    dialog.Load({c.txtName, c.txtURL}, *this);
    initialTexts = {c.txtName.text, c.txtURL.text};
    if (onSearch) onSearch(dialog, c);
}

WindowPorts ConfigFixture::Ports() {
    return {store,
            messages,
            engine,
            timers,
            notifyIcon,
            subclass,
            sounds,
            webPages,
            fileDialog,
            files,
            dialogs,
            "C:\\Program Files\\Velmora",
            "C:\\Program Files\\Velmora\\VelmoraConfigLoader.exe",
            88};
}

// Replaces any earlier window. The new window reads its controls through View and starts from
// whatever the test put in the store.
SettingsWindow& ConfigFixture::Create() {
    window = std::make_unique<SettingsWindow>(Ports(), view, controls.View());
    window->Create();
    return *window;
}

// Reads under the current-user root and the settings key.
std::optional<std::string> ConfigFixture::Stored(const std::string& name) {
    return store.Text(RootKey::CurrentUser, std::string(schema::kSettingsKey), name);
}

}  // namespace velmora::fakes
