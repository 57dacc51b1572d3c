#pragma once
// A page of the demonstration browser: a tiny subset of HTML read into a flat list of elements. Every
// start tag is an element (as in the document's "all" collection), with its attributes and the text that
// follows it up to the next tag. <script>window.open("page.htm")</script> asks for a popup when the page
// has loaded (data-thread="own" on the script: on a thread of its own); window.open("page.htm", "name",
// "width=300,toolbar=no") asks for a window with features of its own.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::browser {

struct PageElement {
    std::wstring tag;                                               // upper case
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // names in lower case
    std::wstring text;
    std::wstring visibility;  // style.visibility
    int parent = -1;          // index of the enclosing element, -1 at the top

    // The attribute's text, or null when the element has none.
    const std::wstring* Attribute(const std::wstring& name) const;
    void SetAttribute(const std::wstring& name, const std::wstring& value);
};

struct PopupRequest {
    std::wstring url;
    bool ownThread = false;
    bool userInitiated = false;  // a click on a link, not a script's own window.open
    bool customFeatures = false;  // window.open with a features string: a customized window
};

struct Page {
    std::wstring url;
    std::wstring title;
    std::vector<std::shared_ptr<PageElement>> elements;
    std::vector<PopupRequest> popups;
};

// Reads the page's source; url is where it came from.
Page ParsePage(const std::wstring& url, const std::wstring& source);

// Resolves a link of a page against the page's address (absolute addresses stay as they are).
std::wstring ResolveUrl(const std::wstring& base, const std::wstring& link);

// The file name a page address maps to in the pages folder ("index.htm" for a site's root), or empty
// for addresses that name no page (about:, javascript:).
std::wstring PageFileOf(const std::wstring& url);

// A page name without a scheme is taken from the demonstration site.
std::wstring CompleteUrl(const std::wstring& url);

}  // namespace velmora::browser
