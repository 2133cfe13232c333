// File drags onto a window: the window's registered drop target, called as OLE calls it during a
// drag, with data objects of our own.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <ostream>
#include <thread>

#include "backends/win32/win32_drop.hpp"
#include "win32_fixture.hpp"

namespace vornex::win32::testing {
namespace {

// What the source permits, passed in through the effect argument. It allows all three, so whatever
// comes back is the target's own choice and not a limit set by the source.
constexpr DWORD any_effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// What a drag source offers: its files as CF_HDROP (a DROPFILES header and a double-NUL-ended
// UTF-16 list, as the shell builds it), or, with no files, no CF_HDROP at all.
class FileData final : public IDataObject {
public:
    // With the default empty list QueryGetData refuses every format, and that is how the tests
    // make a drag that carries no files.
    explicit FileData(std::vector<std::wstring> files = {}) : files_(std::move(files)) {}
    ULONG references() const { return references_; }

    // COM's contract: a successful query hands the caller a reference of its own to release, and a
    // refused one must still clear the out pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack: the count only shows whether the target gave back what it took.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }

    // Builds a fresh block on each call and hands its ownership to the caller. For files "a" and
    // "bc" the list is a, NUL, b, c, NUL, NUL: six wchar_t, so 12 bytes after the header.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        std::wstring list;
        for (const auto& file : files_) list.append(file).push_back(L'\0');
        // Each path already ends in its own NUL. This further one makes the empty string that ends
        // the list, without which a reader would run past the block.
        list.push_back(L'\0');
        const std::size_t bytes = list.size() * sizeof(wchar_t);
        // The block is movable, so the handle is not an address and must be locked before it is
        // written. Zeroing it leaves the drop point and the other header fields not set below at
        // zero.
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes);
        if (!global) return E_OUTOFMEMORY;
        auto* header = static_cast<DROPFILES*>(GlobalLock(global));
        // An offset in bytes from the start of the header, not a pointer. It has to match the
        // place the memcpy below writes to.
        header->pFiles = sizeof(DROPFILES);
        // Tells the reader that the list holds UTF-16. If it were FALSE, the same bytes would be
        // read as ANSI text.
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES), list.data(), bytes);
        GlobalUnlock(global);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = global;
        // With no release object named, ReleaseStgMedium frees the global memory itself, so the
        // receiver needs nothing more from this object.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // The medium is tested as a bit mask, so a request for TYMED_HGLOBAL together with other media
    // is accepted too. GetData relies on this same check, so the two cannot disagree.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        const bool files = !files_.empty() && format->cfFormat == CF_HDROP && format->dwAspect == DVASPECT_CONTENT &&
                           (format->tymed & TYMED_HGLOBAL) != 0;
        return files ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The IDataObject contract wants this pointer cleared even when the call is not
        // implemented, because callers may try to free it.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> files_;
    // Starts at one for the test that owns the object. A target that releases as often as it adds
    // brings the count back to one, which is what the tests compare with.
    ULONG references_ = 1;
};

// The engine's own drop target: which calls reach it, and the effect it answers.
class EngineTarget final : public IDropTarget {
public:
    // Kept in the order of arrival, so a test can compare the whole sequence and notice a call
    // that is missing, doubled or out of place.
    std::vector<std::string> calls;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Does not delete at zero: the object is a local of the test, which has to end its
    // registration before the local goes out of scope.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    // Answers a move, while file drags in these tests are answered with a copy. The effect alone
    // therefore shows which of the two targets handled a call.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        calls.push_back("enter");
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        calls.push_back("over");
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        calls.push_back("leave");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        calls.push_back("drop");
        *effect = DROPEFFECT_MOVE;
        return S_OK;
    }
    ULONG references() const { return references_; }

private:
    // One stands for the test itself. OLE adds a reference on registration and a take-over may add
    // more, so a final count of one means that all of them were returned.
    ULONG references_ = 1;
};

// The dragged files as the source names them, and as the core must receive them.
const std::vector<std::wstring> dragged_files = {LR"(C:\Users\Zoë\文档\a.txt)", LR"(D:\two words\b.png)"};
// The same two paths in the same order, but in narrow strings. The letters outside ASCII show a
// lossy conversion, and the space shows a path that was split.
const std::vector<std::string> dragged_paths = {R"(C:\Users\Zoë\文档\a.txt)", R"(D:\two words\b.png)"};

// One on_window_drag report.
struct Report {
    std::string window;
    DragKind kind = DragKind::Enter;
    std::vector<std::string> paths;
    PixelPointF position;
    // Memberwise, so EXPECT_EQ can compare whole vectors of reports. Positions are compared
    // exactly, without a tolerance.
    bool operator==(const Report&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Report. Without it a failed comparison would print raw bytes.
void PrintTo(const Report& r, std::ostream* out) {
    *out << r.window << " kind " << static_cast<int>(r.kind) << " (" << r.position.x << ", " << r.position.y
         << ") paths";
    for (const auto& path : r.paths) *out << " " << path;
}

// Flattens each pair of window label and event into one value that can be compared and printed,
// keeping the order in which the delegate heard them.
std::vector<Report> reports(const RecordingDelegate& delegate) {
    std::vector<Report> out;
    for (const auto& [window, event] : delegate.drags) out.push_back({window, event.kind, event.paths, event.position});
    return out;
}

using Win32Drop = Win32Test;

// Runs each row as one drag against the same target. The reports and the answered effects are
// collected separately, since a step may answer an effect without causing a report.
TEST_F(Win32Drop, DragsAreReportedInClientCoordinatesOnlyWhenTheyCarryFiles) {
    enum class Step { EnterWithFiles, EnterWithoutFiles, Over, Leave, DropWithFiles, DropWithoutFiles };
    struct Case {
        const char* name;
        DWORD allowed;  // what the source lets the target do
        std::vector<Step> steps;
        std::vector<std::pair<DragKind, int>> expected;  // each report and the step that made it
        std::vector<DWORD> effects;                      // answered by each step but a leave
    };
    using enum Step;
    const DWORD copy = DROPEFFECT_COPY;
    const DWORD none = DROPEFFECT_NONE;
    // Two rows are less plain. When the files are gone by the drop, the delegate still gets a
    // Leave, so the Enter it heard is closed. When the source allows only a move, the reports come
    // as usual but the effect is none, because the target's copy is not among those allowed.
    const Case cases[] = {
        {"dropped",
         any_effect,
         {EnterWithFiles, Over, DropWithFiles},
         {{DragKind::Enter, 0}, {DragKind::Over, 1}, {DragKind::Drop, 2}},
         {copy, copy, copy}},
        {"left",
         any_effect,
         {EnterWithFiles, Over, Leave},
         {{DragKind::Enter, 0}, {DragKind::Over, 1}, {DragKind::Leave, 2}},
         {copy, copy}},
        {"no files, dropped", any_effect, {EnterWithoutFiles, Over, DropWithoutFiles}, {}, {none, none, none}},
        {"no files, left", any_effect, {EnterWithoutFiles, Over, Leave}, {}, {none, none}},
        {"files gone by the drop",
         any_effect,
         {EnterWithFiles, DropWithoutFiles},
         {{DragKind::Enter, 0}, {DragKind::Leave, 1}},
         {copy, none}},
        {"source allows only a move",
         DROPEFFECT_MOVE,
         {EnterWithFiles, Over, Leave},
         {{DragKind::Enter, 0}, {DragKind::Over, 1}, {DragKind::Leave, 2}},
         {none, none}},
        {"a drag after a drop starts afresh",
         any_effect,
         {EnterWithFiles, DropWithFiles, EnterWithoutFiles, Over, Leave},
         {{DragKind::Enter, 0}, {DragKind::Drop, 1}},
         {copy, copy, none, none}},
    };

    ASSERT_TRUE(create_main());
    // The steps call the target directly through its COM interface, so no mouse input and no
    // DoDragDrop loop is involved.
    IDropTarget* target = platform.find_window("main")->drop_target;
    ASSERT_NE(target, nullptr);
    // Each step at another point, so that a stale or unconverted position shows.
    auto client_point = [](int step) { return POINT{20 + 7 * step, 30 + 5 * step}; };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate and the target live through all rows. Only the recorded reports are
        // cleared, so drag state that the target kept from one row would show in the next.
        delegate.drags.clear();
        FileData with_files(dragged_files);
        FileData without_files;
        std::vector<DWORD> effects;
        for (int i = 0; i < static_cast<int>(c.steps.size()); ++i) {
            // OLE passes screen coordinates, so the client point is converted first. Steps 0, 1
            // and 2 use client points (20, 30), (27, 35) and (34, 40), and the reports must give
            // back exactly these.
            POINT screen = client_point(i);
            ClientToScreen(hwnd(), &screen);
            const POINTL at{screen.x, screen.y};
            // The argument goes both ways: the allowed effects in, the chosen one out. It is set
            // anew for each step so that an earlier answer cannot pass for this one.
            DWORD effect = c.allowed;
            switch (c.steps[i]) {
                case EnterWithFiles:
                    EXPECT_EQ(target->DragEnter(&with_files, MK_LBUTTON, at, &effect), S_OK);
                    break;
                case EnterWithoutFiles:
                    EXPECT_EQ(target->DragEnter(&without_files, MK_LBUTTON, at, &effect), S_OK);
                    break;
                case Over:
                    EXPECT_EQ(target->DragOver(MK_LBUTTON, at, &effect), S_OK);
                    break;
                case Leave:
                    EXPECT_EQ(target->DragLeave(), S_OK);
                    // DragLeave has no effect argument, so the push_back below is skipped. The row
                    // "left" thus has three steps but two effects.
                    continue;
                case DropWithFiles:
                    // The key state is 0 because a drop happens when the mouse button has been let
                    // go.
                    EXPECT_EQ(target->Drop(&with_files, 0, at, &effect), S_OK);
                    break;
                case DropWithoutFiles:
                    EXPECT_EQ(target->Drop(&without_files, 0, at, &effect), S_OK);
                    break;
            }
            effects.push_back(effect);
        }

        std::vector<Report> expected;
        for (auto [kind, step] : c.expected) {
            Report r{"main", kind, {}, {}};
            // Only Enter and Drop bring paths. Over brings just a position, and Leave brings
            // neither, so its report keeps the default position.
            if (kind == DragKind::Enter || kind == DragKind::Drop) r.paths = dragged_paths;
            // Multiplying by 1.0 makes the integer coordinates floating point, since braces refuse
            // the narrowing conversion from a LONG variable.
            if (kind != DragKind::Leave) r.position = {client_point(step).x * 1.0, client_point(step).y * 1.0};
            expected.push_back(r);
        }
        EXPECT_EQ(reports(delegate), expected);
        EXPECT_EQ(effects, c.effects);
        // The target reads the data while it is called and keeps none of it.
        EXPECT_EQ(with_files.references(), 1u);
        EXPECT_EQ(without_files.references(), 1u);
    }
}

TEST_F(Win32Drop, OnlyWindowsWithDropsEnabledRegisterATarget) {
    ASSERT_TRUE(create_main());
    WindowSpec closed = main_window_spec();
    closed.label = "closed";
    closed.drag_drop_enabled = false;
    ASSERT_TRUE(create_main(closed));

    EXPECT_EQ(platform.find_window("closed")->drop_target, nullptr);
    // Asks OLE itself and not just the platform's own record: the call can only give this answer
    // if no target was registered for the window.
    EXPECT_EQ(RevokeDragDrop(hwnd("closed")), DRAGDROP_E_NOTREGISTERED);
    DropTarget* target = platform.find_window("main")->drop_target;
    ASSERT_NE(target, nullptr);
    // A second registration is refused while the first stands, which proves that the window's
    // target is known to OLE.
    EXPECT_EQ(RegisterDragDrop(hwnd("main"), target), DRAGDROP_E_ALREADYREGISTERED);
}

TEST_F(Win32Drop, ATargetHeldPastItsWindowReportsNothingAndIsFreedByTheLastRelease) {
    ASSERT_TRUE(create_main());
    DropTarget* target = platform.find_window("main")->drop_target;
    ASSERT_NE(target, nullptr);
    // As a drag in progress holds it.
    IDropTarget* held = nullptr;
    // QueryInterface adds a reference, and after the close below it is the only one that keeps the
    // object alive. The raw target pointer must not be used once held has been released.
    ASSERT_EQ(target->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&held)), S_OK);
    EXPECT_EQ(held, static_cast<IDropTarget*>(target));
    // Starts as a non-null pointer, so that the null found afterwards must have been written by
    // the refused query.
    void* other = &held;
    EXPECT_EQ(held->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Sent, not posted, so the window is already destroyed when the call returns and the next line
    // can check it without pumping messages.
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);
    ASSERT_EQ(delegate.destroyed, std::vector<std::string>{"main"});
    FileData files(dragged_files);
    DWORD effect = any_effect;
    EXPECT_EQ(held->DragEnter(&files, MK_LBUTTON, POINTL{100, 100}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    // Set back to a non-zero value, so the none expected below has to be written by Drop and
    // cannot be left over from DragEnter.
    effect = any_effect;
    EXPECT_EQ(held->Drop(&files, 0, POINTL{100, 100}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(delegate.drags.empty());
    // The window's reference and OLE's went with the window.
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(Win32Drop, DropsOverTheWebViewsOwnWindowsAreTheWebViewsWithTheirPaths) {
    ASSERT_TRUE(create_main());
    RECT client{};
    GetClientRect(hwnd(), &client);
    // The engine's window over the client area, with a drop target of its own.
    HWND engine = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, hwnd(),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(engine, nullptr);
    RecordingDelegate engine_side;
    // Registered before the take-over, as an engine would do it. Its separate delegate would
    // record any file drag that still reached this target.
    DropTarget* engines_own = register_drop_target(engine, "engine", engine_side);
    ASSERT_NE(engines_own, nullptr);

    WebviewDropTargets taken = take_over_webview_drops(hwnd(), "main", delegate);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, engine);
    // The refusal shows that the replacement is really registered with OLE for the engine's
    // window, and not merely returned to the caller.
    EXPECT_EQ(RegisterDragDrop(engine, taken[0].second), DRAGDROP_E_ALREADYREGISTERED);

    FileData files(dragged_files);
    // The child starts at (0, 0) of the main window's client area, so (40, 50) is the same point
    // in both windows and the x reported below must be 40.
    POINT screen{40, 50};
    ClientToScreen(engine, &screen);
    DWORD effect = any_effect;
    EXPECT_EQ(taken[0].second->DragEnter(&files, MK_LBUTTON, POINTL{screen.x, screen.y}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(taken[0].second->Drop(&files, 0, POINTL{screen.x, screen.y}, &effect), S_OK);
    ASSERT_EQ(delegate.webview_drags.size(), 2u);
    EXPECT_EQ(delegate.webview_drags[0].first, "main");
    EXPECT_EQ(delegate.webview_drags[1].second.kind, DragKind::Drop);
    EXPECT_EQ(delegate.webview_drags[1].second.paths, dragged_paths);
    EXPECT_EQ(delegate.webview_drags[1].second.position.x, 40.0);
    EXPECT_TRUE(delegate.drags.empty()) << "not the window's drag as well";
    EXPECT_TRUE(engine_side.drags.empty()) << "not the page's";

    // Ends the registrations and empties the list. The revoke below then finds no target, so the
    // replaced one was not put back.
    release_webview_drops(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(RevokeDragDrop(engine), DRAGDROP_E_NOTREGISTERED);
    engines_own->Release();  // revoked by the take-over: only our reference is left
    DestroyWindow(engine);
}

// Starts a platform with the main window on the calling thread, as the program starts on its own
// thread; answers whether the window took drops.
bool started_window_takes_drops() {
    // Declared before the platform and so destroyed after it, which keeps the delegate alive while
    // the platform shuts down. The platform is gone before the caller goes on, so the caller can
    // check what it left of the thread's OLE state.
    RecordingDelegate delegate;
    Win32Platform platform{blank_webviews()};
    EXPECT_TRUE(platform.create_event_loop(delegate));
    WebviewSetup setup;
    setup.label = "main";
    EXPECT_TRUE(platform.create_window(window_setup(main_window_spec()), setup, RgbaImage{}));
    const NativeWindow* window = platform.find_window("main");
    return window && window->drop_target;
}

TEST(Win32DropApartment, OleAlreadyUpOnTheThreadStillTakesDropsAndIsGivenBackBalanced) {
    // Apartments belong to a thread, so a new one gives a known starting state whatever the test
    // runner's thread has set up. The join keeps the test from ending before its checks have run.
    std::thread([] {
        // S_OK means the first initialisation on this thread, while a repeated one answers
        // S_FALSE. Had the platform kept one for itself, the second S_OK expected below would turn
        // into S_FALSE.
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        EXPECT_TRUE(started_window_takes_drops());
        OleUninitialize();
        // The platform gave back its own initialisation: the next one starts afresh.
        EXPECT_EQ(OleInitialize(nullptr), S_OK);
        OleUninitialize();
    }).join();
}

TEST(Win32DropApartment, AThreadInTheMultithreadedApartmentStartsWithoutDrops) {
    std::thread([] {
        // OLE drag and drop needs a single-threaded apartment, and OleInitialize fails on a thread
        // that has joined the multithreaded one. The window must still be created, only without a
        // drop target.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_FALSE(started_window_takes_drops());
        // The platform gave back only what it took: the thread is still in its apartment.
        APTTYPE type{};
        APTTYPEQUALIFIER qualifier{};
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        CoUninitialize();
    }).join();
}

// The page's own drags (HTML5 drag and drop, text and links inside the page) carry no files: they
// stay the engine's, with the effects it answers; the shell's target takes only file drops.
TEST_F(Win32Drop, DragsWithoutFilesStayTheEnginesOwn) {
    ASSERT_TRUE(create_main());
    RECT client{};
    GetClientRect(hwnd(), &client);
    HWND engine = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, hwnd(),
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(engine, nullptr);
    EngineTarget engines_own;
    // Registration takes a reference, which lifts the count to two until the target is revoked.
    ASSERT_EQ(RegisterDragDrop(engine, &engines_own), S_OK);

    WebviewDropTargets taken = take_over_webview_drops(hwnd(), "main", delegate);
    ASSERT_EQ(taken.size(), 1u);
    IDropTarget* ours = taken[0].second;
    FileData text;  // no CF_HDROP
    DWORD effect = any_effect;
    EXPECT_EQ(ours->DragEnter(&text, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(ours->DragOver(MK_LBUTTON, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(ours->Drop(&text, 0, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    // A second drag that ends by leaving, so that both ways of ending a drag are seen to be passed
    // on to the engine.
    EXPECT_EQ(ours->DragEnter(&text, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(ours->DragLeave(), S_OK);
    EXPECT_EQ(engines_own.calls, (std::vector<std::string>{"enter", "over", "drop", "enter", "leave"}));
    EXPECT_TRUE(delegate.webview_drags.empty());

    // Files are the shell's, and the engine hears nothing of them.
    FileData files(dragged_files);
    effect = any_effect;
    EXPECT_EQ(ours->DragEnter(&files, MK_LBUTTON, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(ours->Drop(&files, 0, POINTL{10, 10}, &effect), S_OK);
    // Still the five calls of the two drags without files, so neither the Enter nor the Drop with
    // files was passed on.
    EXPECT_EQ(engines_own.calls.size(), 5u);
    EXPECT_EQ(delegate.webview_drags.size(), 2u);

    // Has to come before the end of the test: the engine's target is a local object, and a
    // reference still held after that would point to a dead one.
    release_webview_drops(taken);
    EXPECT_EQ(engines_own.references(), 1u) << "every reference to the engine's target was given back";
    DestroyWindow(engine);
}

}  // namespace
}  // namespace vornex::win32::testing
