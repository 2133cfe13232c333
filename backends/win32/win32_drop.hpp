#pragma once
// File drags onto a window, through OLE: each window with drops on registers a target of its own,
// which turns the drag into the core's Enter, Over, Drop and Leave reports.
#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "backends/win32/com.hpp"
#include "platform/platform.hpp"

namespace vornex::win32 {

// Whose drags a target reports: its window's, or those over the web view that fills it.
enum class DropSource { Window, Webview };

// Only drags that carry files (CF_HDROP) are reported, and they are offered a copy: the files stay
// where they are. Positions are physical pixels from the client area's top-left.
class DropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
public:
    DropTarget(HWND window, std::string label, PlatformDelegate& delegate, DropSource source = DropSource::Window);
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

    // The window is going. A drag in progress may still hold the target: from here on it reports
    // nothing and refuses every drop.
    void detach();
    // The engine's own target, which gets every drag that carries no files (a page's own drag and
    // drop, text and links): only file drops are the shell's.
    void pass_other_drags_to(IDropTarget* engine);

private:
    ~DropTarget() override = default;  // only Release ends it
    void report(DragKind kind, std::vector<std::string> paths, POINTL point);

    HWND window_;
    std::string label_;
    PlatformDelegate* delegate_;  // null once detached
    DropSource source_;
    bool entered_ = false;           // the drag's Enter was reported
    IDropTarget* engine_ = nullptr;  // held; null when there is none
    bool passing_ = false;           // the drag in progress is the engine's
};

// The file-system paths that `data` carries as CF_HDROP, in UTF-8; empty when it carries none.
std::vector<std::string> dropped_paths(IDataObject* data);

// Registers a target for `window`; null when OLE refuses it (that window then gets no drops). The
// caller owns the returned reference and gives it back through `revoke_drop_target`.
DropTarget* register_drop_target(HWND window, std::string label, PlatformDelegate& delegate,
                                 DropSource source = DropSource::Window);
// Before `window` is destroyed: revokes and releases `target` and clears it (null: nothing to do).
void revoke_drop_target(HWND window, DropTarget*& target);

// The web view's own windows inside `parent`, with the targets that report their drags.
using WebviewDropTargets = std::vector<std::pair<HWND, DropTarget*>>;
// A web view engine that draws into child windows of ours registers drop targets of its own on
// them, which would take the files as a page drop: each child's target is replaced by one that
// reports the drag as the web view's (positions from the child's top left, which is the client
// area's when the web view fills it).
WebviewDropTargets take_over_webview_drops(HWND parent, const std::string& webview, PlatformDelegate& delegate);
// Before the children go: revokes and releases every target, and empties the list.
void release_webview_drops(WebviewDropTargets& targets);

}  // namespace vornex::win32
