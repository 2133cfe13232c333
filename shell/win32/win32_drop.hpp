#pragma once
// File drags onto a window, through OLE: each window with drops on registers a target of its own,
// which turns the drag into the core's Enter, Over, Drop and Leave reports.
#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace vornex::win32 {

// Only drags that carry files (CF_HDROP) are reported, and they are offered a copy: the files stay
// where they are. Positions are physical pixels from the client area's top-left.
class DropTarget final : public IDropTarget {
public:
    DropTarget(HWND window, std::string label, PlatformDelegate& delegate);
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;

    // The window is going. A drag in progress may still hold the target: from here on it reports
    // nothing and refuses every drop.
    void detach();

private:
    ~DropTarget() = default;  // only Release ends it
    void report(DragKind kind, std::vector<std::string> paths, POINTL point);

    std::atomic<ULONG> references_{1};
    HWND window_;
    std::string label_;
    PlatformDelegate* delegate_;  // null once detached
    bool entered_ = false;        // the drag's Enter was reported
};

// The file-system paths that `data` carries as CF_HDROP, in UTF-8; empty when it carries none.
std::vector<std::string> dropped_paths(IDataObject* data);

// Registers a target for `window`; null when OLE refuses it (that window then gets no drops). The
// caller owns the returned reference and gives it back through `revoke_drop_target`.
DropTarget* register_drop_target(HWND window, std::string label, PlatformDelegate& delegate);
// Before `window` is destroyed: revokes and releases `target` and clears it (null: nothing to do).
void revoke_drop_target(HWND window, DropTarget*& target);

}  // namespace vornex::win32
