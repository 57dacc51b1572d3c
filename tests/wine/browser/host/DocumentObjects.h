#pragma once
// The document of the demonstration browser as a script reaches it: IDispatch by name. The document
// answers "all" (a collection with "length" and "item"), "title", "URL" and "readyState"; each element
// answers "tagName", "style" (with "visibility"), "innerText", "id", and, by its kind, "width" and
// "height": numbers for images, the attribute text for tables, cells and inline frames, none for others.
#include "shared/win32/WinInclude.h"

#include <oaidl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>

#include "Page.h"

namespace velmora::browser {

// Tells the browser window that an element changed and the page must be drawn again.
using ChangeHandler = std::function<void()>;

Microsoft::WRL::ComPtr<IDispatch> MakeDocument(std::shared_ptr<Page> page, ChangeHandler changed);
Microsoft::WRL::ComPtr<IDispatch> MakeElement(std::shared_ptr<Page> page,
                                              std::shared_ptr<PageElement> element, ChangeHandler changed);

// What each kind of element answers for width and height.
enum class SizeKind { None, Number, Text };
SizeKind SizeKindOf(const std::wstring& tag);

}  // namespace velmora::browser
