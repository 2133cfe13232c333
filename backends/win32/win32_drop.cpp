/*
 * Receives OLE's drag calls for a window and turns those with files into `DragEvent`s for the
 * delegate. `DragEnter` settles whose drag it is, the delegate's (`entered_`) or the engine's
 * (`passing_`), and the later calls follow that choice until `DragLeave` or `Drop` clears it. The
 * free functions put targets on windows and take them off again, for a window itself or for the
 * children of a web view, whose former targets are kept for the other drags. The thread must have
 * called OleInitialize before a target is registered.
 */
#include "backends/win32/win32_drop.hpp"

#include <shellapi.h>

#include <utility>

#include "backends/win32/win32_text.hpp"

namespace vornex::win32 {
namespace {

// Never a move: the source would delete its files once we "took" them.
DWORD copy_if_allowed(DWORD allowed) {
    // A source that allows copy and move (1 | 2 = 3) gets copy (1); one that allows only a move
    // (2) gets none (0).
    return (allowed & DROPEFFECT_COPY) != 0 ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

}  // namespace

std::vector<std::string> dropped_paths(IDataObject* data) {
    if (!data) return {};
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return {};
    std::vector<std::string> paths;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        const auto drop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a path.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFileW(drop, i, nullptr, 0);
            if (length == 0) continue;
            // The length leaves out the terminating null, which the call writes all the same: a
            // path of 8 characters needs room for 9 and is cut back to 8 afterwards.
            std::wstring path(length + 1, L'\0');
            path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
            if (!path.empty()) paths.push_back(narrow(path));
        }
    }
    // Frees the memory in the way the source prescribed, so DragFinish must not be called on it as
    // well.
    ReleaseStgMedium(&medium);
    return paths;
}

DropTarget::DropTarget(HWND window, std::string label, PlatformDelegate& delegate, DropSource source)
    : window_(window), label_(std::move(label)), delegate_(&delegate), source_(source) {}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    entered_ = false;
    passing_ = false;
    // After `detach` the data is not even read, and the empty list leads to a refusal below.
    auto paths = delegate_ ? dropped_paths(data) : std::vector<std::string>{};
    if (paths.empty() && delegate_ && engine_) {
        passing_ = true;
        return engine_->DragEnter(data, key_state, point, effect);
    }
    if (paths.empty()) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    entered_ = true;
    *effect = copy_if_allowed(*effect);
    report(DragKind::Enter, std::move(paths), point);
    return S_OK;
}

HRESULT DropTarget::DragOver(DWORD key_state, POINTL point, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    if (passing_ && engine_) return engine_->DragOver(key_state, point, effect);
    if (!entered_ || !delegate_) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    *effect = copy_if_allowed(*effect);
    // Carries no paths; the receiver has them from the Enter report.
    report(DragKind::Over, {}, point);
    return S_OK;
}

HRESULT DropTarget::DragLeave() {
    // The flags are cleared before the calls, so a `detach` that happens during one does not send
    // the engine a second DragLeave.
    if (std::exchange(passing_, false) && engine_) return engine_->DragLeave();
    if (std::exchange(entered_, false) && delegate_) report(DragKind::Leave, {}, {});
    return S_OK;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    if (std::exchange(passing_, false) && engine_) return engine_->Drop(data, key_state, point, effect);
    // OLE sends no DragLeave after a drop, so the drag's state has to end here.
    if (!std::exchange(entered_, false) || !delegate_) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // What the source hands over at the drop is what counts; a source that has no files to give
    // by then ends the drag as if it had left.
    auto paths = dropped_paths(data);
    if (paths.empty()) {
        *effect = DROPEFFECT_NONE;
        report(DragKind::Leave, {}, {});
        return S_OK;
    }
    *effect = copy_if_allowed(*effect);
    report(DragKind::Drop, std::move(paths), point);
    return S_OK;
}

void DropTarget::detach() {
    delegate_ = nullptr;
    entered_ = false;
    // An engine that saw the drag enter must also see it end, as nothing is forwarded to it after
    // this.
    if (std::exchange(passing_, false) && engine_) engine_->DragLeave();
    if (engine_) std::exchange(engine_, nullptr)->Release();
}

void DropTarget::pass_other_drags_to(IDropTarget* engine) {
    // The new target is held before the old one is let go, so passing the same one again cannot
    // destroy it in between.
    if (engine) engine->AddRef();
    if (engine_) engine_->Release();
    engine_ = engine;
}

// Needs a delegate, which the callers make sure of. A Leave has no position.
void DropTarget::report(DragKind kind, std::vector<std::string> paths, POINTL point) {
    DragEvent event;
    event.kind = kind;
    event.paths = std::move(paths);
    if (kind != DragKind::Leave) {
        // OLE gives screen coordinates: with the client area's corner at (100, 50), a pointer at
        // (130, 90) is reported as (30, 40).
        POINT client{point.x, point.y};
        ScreenToClient(window_, &client);
        event.position = {static_cast<double>(client.x), static_cast<double>(client.y)};
    }
    // The delegate may close the window, which lets go of the window's reference.
    AddRef();
    if (source_ == DropSource::Webview)
        delegate_->on_webview_drag(label_, event);
    else
        delegate_->on_window_drag(label_, event);
    // This may destroy the target, so neither this method nor its callers touch a member
    // afterwards.
    Release();
}

DropTarget* register_drop_target(HWND window, std::string label, PlatformDelegate& delegate, DropSource source) {
    auto* target = new DropTarget(window, std::move(label), delegate, source);
    // OLE takes a reference of its own on success and refuses a window that already has a target.
    if (FAILED(RegisterDragDrop(window, target))) {
        target->Release();
        return nullptr;
    }
    return target;
}

void revoke_drop_target(HWND window, DropTarget*& target) {
    if (!target) return;
    // Revoked first, so that no new drag can reach the target while it is being detached.
    RevokeDragDrop(window);
    target->detach();
    std::exchange(target, nullptr)->Release();
}

WebviewDropTargets take_over_webview_drops(HWND parent, const std::string& webview, PlatformDelegate& delegate) {
    std::vector<HWND> children;
    // The windows, nested ones included, are collected first and changed afterwards. The callback
    // cannot capture anything, so the list travels through the LPARAM.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM found) {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    WebviewDropTargets targets;
    for (HWND child : children) {
        // The engine's own target, as OLE keeps it on the window while it is registered.
        auto* engines = static_cast<IDropTarget*>(GetPropW(child, L"OleDropTargetInterface"));
        // Revoking drops OLE's reference, which may be the last one; this one keeps the engine's
        // target alive until the new target holds it.
        if (engines) engines->AddRef();
        // Needed before registering, since a window takes one target at a time; on a child without
        // a target it merely fails.
        RevokeDragDrop(child);
        if (DropTarget* target = register_drop_target(child, webview, delegate, DropSource::Webview)) {
            target->pass_other_drags_to(engines);
            targets.emplace_back(child, target);
        }
        if (engines) engines->Release();
    }
    return targets;
}

void release_webview_drops(WebviewDropTargets& targets) {
    // Bound by reference, because `revoke_drop_target` sets the pointer to null in the list
    // itself.
    for (auto& [child, target] : targets) revoke_drop_target(child, target);
    targets.clear();
}

}  // namespace vornex::win32
