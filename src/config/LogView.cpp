// The "Log " tab and the notice of a closed window.
#include <deque>

#include "config/ConfigRules.h"
#include "config/ConfigTexts.h"
#include "config/LogLines.h"
#include "config/SettingsWindow.h"
#include "shared/AutomationError.h"
#include "shared/LogLine.h"
#include "shared/StringUtil.h"

namespace velmora::config {
namespace {

constexpr size_t kLogEntries = 25;

}  // namespace

void SettingsWindow::RefreshLog() {
    // Without the engine there is no log to name: the list stays as it is.
    if (!m_oPopup) return;
    c_.lstClosedWnd.Clear();
    const std::string path = m_oPopup->LogFileName();
    // The newest distinct lines, newest first; a line seen again moves to the top. Built in memory and
    // shown at the end, so a long log costs one pass.
    std::deque<std::string> recent;
    ports_.files.ReadLines(path, [&recent](const std::string& whole) {
        // The list shows a line up to its first NUL, so that is the line: two lines that differ only
        // after it are one entry.
        const std::string line = DecodeLogLine(UpToNul(whole).substr(0, kLongestLogLine));
        // A blank line names no window, and its empty "site" would exclude every address.
        if (line.empty()) return;
        for (auto it = recent.begin(); it != recent.end(); ++it) {
            if (*it == line) {
                recent.erase(it);
                break;
            }
        }
        recent.push_front(line);
        if (recent.size() > kLogEntries) recent.pop_back();
    });
    for (const std::string& line : recent) c_.lstClosedWnd.AddItem(line);
}

int32_t SettingsWindow::FindLogEntry(const std::string& text) const {
    for (int32_t i = 0; i < c_.lstClosedWnd.Count(); ++i) {
        if (c_.lstClosedWnd.Item(i) == text) return i;
    }
    return -1;
}

void SettingsWindow::cmdRefreshLog_Click() {
    try {
        RefreshLog();
    } catch (const AutomationError&) {
    }
}

void SettingsWindow::cmdAddTo_Click() {
    ListBox& log = c_.lstClosedWnd;
    for (int32_t i = 0; i < log.Count(); ++i) {
        if (!log.Selected(i)) continue;
        const std::string site = SiteOfAddress(log.Item(i));
        if (site.empty()) continue;
        if (ListContains(c_.lstExclude, site)) {
            ports_.messages.Show(std::string(texts::kDuplicateLogSite), std::string(texts::kMessageCaption),
                                 MessageIcon::Information);
            continue;
        }
        c_.lstExclude.AddItem(site);
        SettingsChanged();
    }
}

void SettingsWindow::Killed(int32_t, const std::string&) {
    if (m_oShellIcon) m_oShellIcon->AnimateIcon(m_aTrayPics, kAnimationInterval, 1, view_.Handle());
    if (c_.chkPlaySound.Value() == 1) {
        PlayNotice();
    } else if (c_.chkBeep.Value() == 1) {
        ports_.sounds.Beep();
    }
}

void SettingsWindow::PlayNotice() {
    if (c_.chkPlaySound.Value() == 1 && !m_sSoundFile.empty()) ports_.sounds.PlayAsync(m_sSoundFile);
    if (c_.chkBeep.Value() == 1) ports_.sounds.Beep();
}

void SettingsWindow::chkPlaySound_Click() {
    if (c_.chkPlaySound.Value() == 1) {
        c_.cmdSoundFile.SetEnabled(true);
        c_.cmdTestSound.SetEnabled(!m_sSoundFile.empty());
        SetCheck(c_.chkBeep, 0);
    } else {
        c_.cmdSoundFile.SetEnabled(false);
        c_.cmdTestSound.SetEnabled(false);
    }
    SettingsChanged();
}

void SettingsWindow::chkBeep_Click() {
    if (c_.chkBeep.Value() == 1) SetCheck(c_.chkPlaySound, 0);
    SettingsChanged();
}

void SettingsWindow::ChooseSoundFile() {
    auto chosen = ports_.fileDialog.ChooseOpenFile(m_sSoundFile, std::string(texts::kSoundDialogTitle),
                                                   std::string(texts::kSoundDialogFilter));
    if (!chosen) return;
    if (!chosen->empty()) m_sSoundFile = *chosen;
}

void SettingsWindow::cmdSoundFile_Click() {
    ChooseSoundFile();
    c_.cmdTestSound.SetEnabled(c_.chkPlaySound.Value() == 1 && !m_sSoundFile.empty());
    SettingsChanged();
}

}  // namespace velmora::config
