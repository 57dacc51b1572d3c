/*
 * Builds the IDispatch objects through which a script reaches the page: the document, its "all"
 * collection, each element and an element's style. Every object holds shared pointers to the same
 * Page and PageElement data, so each read sees current values and each write changes the page
 * itself. Members are closures registered by name, DISPID and kind. Each read of "all", "item" or
 * "style" builds a new object. Every setter calls the ChangeHandler afterwards, when one is given,
 * so the window can draw the page again.
 */
#include "DocumentObjects.h"

#include <cwchar>
#include <string>

#include "BrowserTexts.h"
#include "shared/win32/com/ComText.h"
#include "shared/win32/com/DispatchObject.h"
#include "shared/win32/com/Ownership.h"

namespace velmora::browser {

namespace {

using com::DispatchArgs;
using com::DispatchFault;
using com::DispatchResult;
using com::MemberKind;
using Microsoft::WRL::ComPtr;

// Dispatch arguments and results carry UTF-8 std::string while Page keeps wide strings; Narrow and
// Wide convert at that boundary.
std::string Narrow(const std::wstring& text) {
    return com::ToUtf8(text.c_str(), text.size());
}

std::wstring Wide(const std::string& text) {
    return com::ToWide(text);
}

// An image's size attribute as its number (0 when absent or not a number), as the browser answers it.
int32_t NumberOf(const std::wstring* text) {
    if (text == nullptr) return 0;
    // wcstol reads only leading decimal digits, so "120px" gives 120 and "auto" or an empty value
    // gives 0.
    return static_cast<int32_t>(std::wcstol(text->c_str(), nullptr, 10));
}

class StyleObject final : public com::DispatchObject {
  public:
    StyleObject(std::shared_ptr<PageElement> element, ChangeHandler changed)
        : DispatchObject(IID_IDispatch, nullptr, "style") {
        auto get = [element](const DispatchArgs&, DispatchResult& result) {
            result.SetString(Narrow(element->visibility));
        };
        auto put = [element, changed](const DispatchArgs& args, DispatchResult&) {
            element->visibility = Wide(args.String(0));
            if (changed) changed();
        };
        // Getter and putter share DISPID 1 and differ only by MemberKind. The putter takes one
        // argument, stores it as wide text and then reports the change.
        SetMembers({{L"visibility", 1, MemberKind::PropertyGet, 0, get},
                    {L"visibility", 1, MemberKind::PropertyPut, 1, put}});
    }
};

class ElementObject final : public com::DispatchObject {
  public:
    ElementObject(std::shared_ptr<Page> page, std::shared_ptr<PageElement> element, ChangeHandler changed)
        : DispatchObject(IID_IDispatch, nullptr, "element"), page_(std::move(page)) {
        // DISPIDs 1 to 4 are fixed here. Width and height take 5 and 6, src and href 7 and 8, so
        // an element's DISPIDs stay the same whichever of these members it has.
        com::DispatchTable members{
            {L"tagName", 1, MemberKind::PropertyGet, 0,
             [element](const DispatchArgs&, DispatchResult& result) {
                 result.SetString(Narrow(element->tag));
             }},
            {L"innerText", 2, MemberKind::PropertyGet, 0,
             [element](const DispatchArgs&, DispatchResult& result) {
                 result.SetString(Narrow(element->text));
             }},
            {L"id", 3, MemberKind::PropertyGet, 0,
             [element](const DispatchArgs&, DispatchResult& result) {
                 const std::wstring* id = element->Attribute(L"id");
                 result.SetString(id ? Narrow(*id) : std::string());
             }},
            {L"style", 4, MemberKind::PropertyGet, 0,
             [element, changed](const DispatchArgs&, DispatchResult& result) {
                 // A new StyleObject is made on every read. It shares the element, so two style
                 // objects read from the same element see each other's writes.
                 auto style = com::TakeOwnership<IDispatch>(new StyleObject(element, changed));
                 result.SetObject(style.Get());
             }},
        };
        // Only IMG, TABLE, TD and IFRAME get width and height members; other tags have neither.
        const SizeKind kind = SizeKindOf(element->tag);
        if (kind != SizeKind::None) AddSize(members, L"width", 5, kind, element, changed);
        if (kind != SizeKind::None) AddSize(members, L"height", 6, kind, element, changed);
        // src and href are read-only and are registered only when the attribute exists as the
        // object is built; the getter then reads the attribute's current value on each call.
        for (const wchar_t* link : {L"src", L"href"}) {
            if (element->Attribute(link) == nullptr) continue;
            members.push_back(
                {link, std::wcscmp(link, L"src") == 0 ? 7 : 8, MemberKind::PropertyGet, 0,
                 [element, name = std::wstring(link)](const DispatchArgs&, DispatchResult& result) {
                     result.SetString(Narrow(*element->Attribute(name)));
                 }});
        }
        SetMembers(std::move(members));
    }

  private:
    // For Number kinds the getter answers a long and the putter stores that long as decimal text,
    // so putting 64 stores "64" and the next get answers 64. For Text kinds the string round-trips
    // unchanged, and a missing attribute reads as an empty string.
    static void AddSize(com::DispatchTable& members, const wchar_t* name, DISPID id, SizeKind kind,
                        std::shared_ptr<PageElement> element, ChangeHandler changed) {
        const std::wstring attribute = name;
        members.push_back({name, id, MemberKind::PropertyGet, 0,
                           [element, attribute, kind](const DispatchArgs&, DispatchResult& result) {
                               const std::wstring* text = element->Attribute(attribute);
                               if (kind == SizeKind::Number) {
                                   result.SetLong(NumberOf(text));
                               } else {
                                   result.SetString(text ? Narrow(*text) : std::string());
                               }
                           }});
        members.push_back({name, id, MemberKind::PropertyPut, 1,
                           [element, attribute, kind, changed](const DispatchArgs& args, DispatchResult&) {
                               // Images take numbers only; the others keep the text as given.
                               const std::wstring value = kind == SizeKind::Number
                                                              ? std::to_wstring(args.Long(0))
                                                              : Wide(args.String(0));
                               element->SetAttribute(attribute, value);
                               if (changed) changed();
                           }});
    }

    std::shared_ptr<Page> page_;
};

class CollectionObject final : public com::DispatchObject {
  public:
    CollectionObject(std::shared_ptr<Page> page, ChangeHandler changed)
        : DispatchObject(IID_IDispatch, nullptr, "all") {
        auto item = [page, changed](const DispatchArgs& args, DispatchResult& result) {
            // Any index outside 0 to length-1 gives null. With three elements, item(2) is the
            // third element and item(3) or item(-1) is null.
            const int32_t index = args.Long(0);
            if (index < 0 || static_cast<size_t>(index) >= page->elements.size()) {
                result.SetObject(nullptr);  // as the browser answers an index out of range: null
                return;
            }
            // Each call wraps the element in a new ElementObject, so two reads of the same index
            // give distinct objects over the same data.
            auto element = MakeElement(page, page->elements[static_cast<size_t>(index)], changed);
            result.SetObject(element.Get());
        };
        // item is registered as both a method and a property get under DISPID 0, the default
        // member. That lets all(i) and all.item(i) both reach it.
        SetMembers({{L"length", 1, MemberKind::PropertyGet, 0,
                     [page](const DispatchArgs&, DispatchResult& result) {
                         result.SetLong(static_cast<int32_t>(page->elements.size()));
                     }},
                    {L"item", 0, MemberKind::Method, 1, item},
                    {L"item", 0, MemberKind::PropertyGet, 1, item}});
    }
};

class DocumentObject final : public com::DispatchObject {
  public:
    DocumentObject(std::shared_ptr<Page> page, ChangeHandler changed)
        : DispatchObject(IID_IDispatch, nullptr, "document") {
        // The document passes the same page and ChangeHandler down to every collection, element
        // and style it creates.
        SetMembers(
            {{L"all", 1, MemberKind::PropertyGet, 0,
              [page, changed](const DispatchArgs&, DispatchResult& result) {
                  auto all = com::TakeOwnership<IDispatch>(new CollectionObject(page, changed));
                  result.SetObject(all.Get());
              }},
             {L"title", 2, MemberKind::PropertyGet, 0,
              [page](const DispatchArgs&, DispatchResult& result) { result.SetString(Narrow(page->title)); }},
             {L"URL", 3, MemberKind::PropertyGet, 0,
              [page](const DispatchArgs&, DispatchResult& result) { result.SetString(Narrow(page->url)); }},
             {L"readyState", 4, MemberKind::PropertyGet, 0,
              [](const DispatchArgs&, DispatchResult& result) { result.SetString("complete"); }}});
    }
};

}  // namespace

// Tags are compared case-sensitively against upper-case names, so only exact "IMG", "TABLE", "TD"
// or "IFRAME" get a size kind.
SizeKind SizeKindOf(const std::wstring& tag) {
    if (tag == L"IMG") return SizeKind::Number;
    if (tag == L"TABLE" || tag == L"TD" || tag == L"IFRAME") return SizeKind::Text;
    return SizeKind::None;
}

ComPtr<IDispatch> MakeDocument(std::shared_ptr<Page> page, ChangeHandler changed) {
    // The page and handler are moved into the new object. This is the only owner the caller gets
    // back.
    return com::TakeOwnership<IDispatch>(new DocumentObject(std::move(page), std::move(changed)));
}

// Also used by the collection's item member, so elements made here and through "all" behave alike.
ComPtr<IDispatch> MakeElement(std::shared_ptr<Page> page, std::shared_ptr<PageElement> element,
                              ChangeHandler changed) {
    return com::TakeOwnership<IDispatch>(
        new ElementObject(std::move(page), std::move(element), std::move(changed)));
}

}  // namespace velmora::browser
