/*
 * Turns page source into a Page in a single forward pass. Parser walks the text and appends an
 * element for each start tag. It keeps a stack of still-open element indices, so text and parent
 * links go to the innermost open element, and it reads window.open calls out of script bodies as
 * popup requests. ParsePage runs the parser and then takes the title from the first TITLE element.
 * The address helpers resolve links against a page address, map an address to a page file name,
 * and prefix bare names with the demonstration site; they share HasScheme to tell absolute
 * addresses apart.
 */
#include "Page.h"

#include <cwctype>

#include "BrowserTexts.h"

namespace velmora::browser {

namespace {

// Folds attribute names to lower case, so Attribute lookups with lower-case names match however
// the source spelled them.
std::wstring Lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Folds tag names to upper case, so the comparisons against "SCRIPT", "TITLE" and the void tags
// match any spelling.
std::wstring Upper(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Text between tags with its white space folded to single blanks.
void AppendText(std::wstring& to, const std::wstring& source, size_t begin, size_t end) {
    // Each run of white space becomes one blank, and none is added while to is empty, so leading
    // space is dropped. "  a\n\n b" appended to empty text gives "a b", and appended to "x" gives
    // "x a b". A trailing blank can remain; TrimEnd removes it once parsing ends.
    for (size_t i = begin; i < end; ++i) {
        const wchar_t c = source[i];
        if (std::iswspace(c)) {
            if (!to.empty() && to.back() != L' ') to += L' ';
        } else {
            to += c;
        }
    }
}

void TrimEnd(std::wstring& text) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
}

// pos_ is the only cursor. Each helper starts at pos_, consumes what it reads and leaves pos_ just
// past it, so the order of calls in Run and StartTag is what defines the grammar.
class Parser {
  public:
    Parser(const std::wstring& source, Page& page) : s_(source), page_(page) {}

    void Run() {
        while (pos_ < s_.size()) {
            const size_t open = s_.find(L'<', pos_);
            const size_t textEnd = open == std::wstring::npos ? s_.size() : open;
            // Text goes only to the innermost open element; text before the first tag, or after
            // every element has closed, is dropped.
            if (!open_.empty()) AppendText(page_.elements[open_.back()]->text, s_, pos_, textEnd);
            if (open == std::wstring::npos) break;
            pos_ = open;
            // A comment with no closing "-->" swallows the rest of the source.
            if (s_.compare(pos_, 4, L"<!--") == 0) {
                const size_t end = s_.find(L"-->", pos_);
                pos_ = end == std::wstring::npos ? s_.size() : end + 3;
            } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == L'/') {
                EndTag();
            } else if (pos_ + 1 < s_.size() && s_[pos_ + 1] == L'!') {
                // Other "<!" constructs, such as a doctype, are skipped up to the next '>' and
                // make no element.
                const size_t end = s_.find(L'>', pos_);
                pos_ = end == std::wstring::npos ? s_.size() : end + 1;
            } else {
                StartTag();
            }
        }
        // Done once at the end because AppendText can leave one trailing blank per element.
        for (auto& element : page_.elements) TrimEnd(element->text);
    }

  private:
    void SkipSpace() {
        while (pos_ < s_.size() && std::iswspace(s_[pos_])) ++pos_;
    }

    // Stops at white space, '>', '=' or '/', and returns empty when pos_ already sits on one of
    // them.
    std::wstring Name() {
        const size_t begin = pos_;
        while (pos_ < s_.size() && !std::iswspace(s_[pos_]) && s_[pos_] != L'>' && s_[pos_] != L'=' &&
               s_[pos_] != L'/') {
            ++pos_;
        }
        return s_.substr(begin, pos_ - begin);
    }

    // A quoted value runs to the matching quote and may hold the other quote and white space; an
    // unterminated quote takes the rest of the source. An unquoted value is read like a name, so
    // it ends at white space, '>', '=' or '/'.
    std::wstring Value() {
        if (pos_ < s_.size() && (s_[pos_] == L'"' || s_[pos_] == L'\'')) {
            const wchar_t quote = s_[pos_++];
            const size_t end = s_.find(quote, pos_);
            const size_t stop = end == std::wstring::npos ? s_.size() : end;
            std::wstring value = s_.substr(pos_, stop - pos_);
            pos_ = end == std::wstring::npos ? s_.size() : end + 1;
            return value;
        }
        return Name();
    }

    // Closes the innermost open element of that name and everything opened inside it.
    void EndTag() {
        pos_ += 2;  // "</"
        const std::wstring tag = Upper(Name());
        const size_t end = s_.find(L'>', pos_);
        pos_ = end == std::wstring::npos ? s_.size() : end + 1;
        // Searches from the innermost element outward; truncating open_ closes the match and
        // everything opened after it. With open [HTML, BODY, P, B], "</p>" leaves [HTML, BODY]. An
        // end tag that matches nothing open is consumed and ignored.
        for (size_t depth = open_.size(); depth > 0; --depth) {
            if (page_.elements[open_[depth - 1]]->tag == tag) {
                open_.resize(depth - 1);
                break;
            }
        }
    }

    // These never take children: StartTag never pushes them on open_, so the text after them goes
    // to the enclosing element.
    static bool IsVoid(const std::wstring& tag) {
        for (const wchar_t* name : {L"IMG", L"BR", L"HR", L"META", L"LINK", L"INPUT"}) {
            if (tag == name) return true;
        }
        return false;
    }

    void StartTag() {
        ++pos_;  // '<'
        auto element = std::make_shared<PageElement>();
        element->tag = Upper(Name());
        bool selfClosing = false;
        // A '/' anywhere among the attributes marks the tag self-closing. <div id=a/> reads id as
        // "a", because the unquoted value stops at '/'.
        while (pos_ < s_.size() && s_[pos_] != L'>') {
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == L'/') {
                selfClosing = true;
                ++pos_;
                continue;
            }
            if (pos_ >= s_.size() || s_[pos_] == L'>') break;
            std::wstring name = Lower(Name());
            // A character that cannot start a name, such as a stray quote, is stepped over one at
            // a time so the loop always advances.
            if (name.empty()) {
                ++pos_;
                continue;
            }
            SkipSpace();
            std::wstring value;
            if (pos_ < s_.size() && s_[pos_] == L'=') {
                ++pos_;
                SkipSpace();
                value = Value();
            }
            // An attribute without '=' gets an empty value; a repeated name is stored twice, and
            // Attribute then finds the first.
            element->attributes.emplace_back(std::move(name), std::move(value));
        }
        if (pos_ < s_.size()) ++pos_;  // '>'
        // "<>" or "< p>" gives an empty tag name: the tag is consumed but makes no element.
        if (element->tag.empty()) return;
        element->parent = open_.empty() ? -1 : open_.back();
        page_.elements.push_back(element);
        // The element just pushed has index size - 1; indices stay valid because elements are only
        // ever appended.
        if (!selfClosing && !IsVoid(element->tag))
            open_.push_back(static_cast<int>(page_.elements.size() - 1));
        // Called after the script is pushed and opened, so the body read here is skipped and the
        // following "</script>" reaches EndTag and closes it.
        if (element->tag == L"SCRIPT") Script(*element);
    }

    // The script's text is not page text: only the popups it opens are read.
    void Script(PageElement& script) {
        // The body up to the first "</" is consumed here, so it neither becomes element text nor
        // is parsed as tags.
        const size_t end = s_.find(L"</", pos_);
        const size_t stop = end == std::wstring::npos ? s_.size() : end;
        const std::wstring code = s_.substr(pos_, stop - pos_);
        pos_ = stop;
        const std::wstring* thread = script.Attribute(L"data-thread");
        // The attribute value is lower-cased first, so the comparison ignores case.
        const bool ownThread = thread != nullptr && Lower(*thread) == texts::kOwnThread;
        static const std::wstring kOpen = L"window.open(";
        // Searching again from at + 1 finds every call, including those after a skipped one.
        for (size_t at = code.find(kOpen); at != std::wstring::npos; at = code.find(kOpen, at + 1)) {
            size_t begin = at + kOpen.size();
            while (begin < code.size() && (code[begin] == L' ')) ++begin;
            // Only plain spaces are skipped; a first argument that is not a string literal, such
            // as a variable, makes no popup.
            if (begin >= code.size() || (code[begin] != L'"' && code[begin] != L'\'')) continue;
            const size_t close = code.find(code[begin], begin + 1);
            // An unterminated string ends the scan of the whole script.
            if (close == std::wstring::npos) break;
            PopupRequest popup{ResolveUrl(page_.url, code.substr(begin + 1, close - begin - 1)), ownThread};
            popup.customFeatures = !FeaturesOf(code, close + 1).empty();
            page_.popups.push_back(popup);
        }
    }

    // The third argument of window.open, when it is a non-empty string: the call's end is the first ')'.
    static std::wstring FeaturesOf(const std::wstring& code, size_t from) {
        // For window.open("a.htm", "w", "width=300"), the scan starts after the closing quote of
        // "a.htm", collects "w" and "width=300", and returns the second. A call with only a window
        // name, or no further strings, gives empty.
        const size_t end = code.find(L')', from);
        const std::wstring arguments =
            code.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
        std::vector<std::wstring> strings;
        for (size_t at = 0; at < arguments.size();) {
            const wchar_t quote = arguments[at];
            if (quote != L'"' && quote != L'\'') {
                ++at;
                continue;
            }
            const size_t stop = arguments.find(quote, at + 1);
            if (stop == std::wstring::npos) break;
            strings.push_back(arguments.substr(at + 1, stop - at - 1));
            at = stop + 1;
        }
        return strings.size() >= 2 ? strings[1] : std::wstring();
    }

    // A reference: the source must outlive the parser, which ParsePage ensures by building and
    // running it in one expression.
    const std::wstring& s_;
    Page& page_;
    size_t pos_ = 0;
    std::vector<int> open_;  // indices of the elements not yet closed
};

// Needs at least two characters before the first colon, all letters. "http:x" counts, while "c:\x"
// (colon at index 1) and "1x:y" do not.
bool HasScheme(const std::wstring& url) {
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        if (!std::iswalpha(url[i])) return false;
    }
    return true;
}

}  // namespace

// A linear, exact-case search that returns the first match; the parser stores names lower-cased,
// so callers must pass a lower-case name.
const std::wstring* PageElement::Attribute(const std::wstring& name) const {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Overwrites the first attribute with that name in place, keeping its position, or appends a new
// one.
void PageElement::SetAttribute(const std::wstring& name, const std::wstring& value) {
    for (auto& [key, old] : attributes) {
        if (key == name) {
            old = value;
            return;
        }
    }
    attributes.emplace_back(name, value);
}

Page ParsePage(const std::wstring& url, const std::wstring& source) {
    Page page;
    page.url = url;
    Parser(source, page).Run();
    // The title is the text of the first TITLE element; it stays empty when the page has none.
    for (const auto& element : page.elements) {
        if (element->tag == L"TITLE") {
            page.title = element->text;
            break;
        }
    }
    return page;
}

std::wstring ResolveUrl(const std::wstring& base, const std::wstring& link) {
    // An empty link is returned as is, and so is any link HasScheme takes as absolute.
    if (link.empty() || HasScheme(link)) return link;
    const size_t schemeEnd = base.find(L"://");
    if (link[0] == L'/') {
        if (schemeEnd == std::wstring::npos) return link;
        const size_t hostEnd = base.find(L'/', schemeEnd + 3);
        return (hostEnd == std::wstring::npos ? base : base.substr(0, hostEnd)) + link;
    }
    const size_t slash = base.rfind(L'/');
    if (slash == std::wstring::npos || (schemeEnd != std::wstring::npos && slash < schemeEnd + 3)) {
        return base + L"/" + link;
    }
    return base.substr(0, slash + 1) + link;
}

std::wstring PageFileOf(const std::wstring& url) {
    const std::wstring lower = Lower(url);
    // Checked on a lower-cased copy, so "About:blank" also names no page.
    if (lower.rfind(L"about:", 0) == 0 || lower.rfind(L"javascript:", 0) == 0) return {};
    std::wstring path = url;
    const size_t cut = path.find_first_of(L"?#");
    if (cut != std::wstring::npos) path.resize(cut);
    const size_t schemeEnd = path.find(L"://");
    if (schemeEnd != std::wstring::npos && path.find(L'/', schemeEnd + 3) == std::wstring::npos) {
        return texts::kHomePage;
    }
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return name.empty() ? std::wstring(texts::kHomePage) : name;
}

std::wstring CompleteUrl(const std::wstring& url) {
    // Empty and absolute addresses are returned unchanged; everything else, including a
    // root-relative "/x.htm", gets the demonstration site's text prefixed.
    if (url.empty() || HasScheme(url)) return url;
    return std::wstring(texts::kDemoSite) + url;
}

}  // namespace velmora::browser
