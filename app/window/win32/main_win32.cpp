// XELODecoder on Windows: the main window drawn with the Windows API only.
// It only draws and forwards events to MainWindow.
#include "window/main_window.h"
#include "window/system_window_platform.h"
#include "window/window_layout.h"

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace xelo;
namespace layout = xelo::window;

// Not IDOK: the dialog keys send IDOK on Enter, which must not press the button.
constexpr int kButtonId = 100;
// Names the repaint timer in SetTimer and in WM_TIMER, where each tick goes to Timer1Timer.
constexpr UINT_PTR kTimerId = 1;
// Posted on activation, so that FormActivate runs outside the activation
// message itself.
constexpr UINT kActivated = WM_APP + 1;
constexpr char kClassName[] = "XELODecoderMainWindow";

COLORREF colourRef(layout::Rgb c) {
    return RGB(layout::red(c), layout::green(c), layout::blue(c));
}

class Win32Platform;
// Set by WinMain before any window exists; the window procedures and drawing helpers read it
// because they have no other way to reach the platform.
Win32Platform* gPlatform = nullptr;
// Stays null until the logic has run FormCreate and FormShow, and is cleared after the message
// loop, so every handler checks it before forwarding.
MainWindow* gLogic = nullptr;

// The files of a drop, from the system's drop handle.
class HdropFiles final : public DroppedFiles {
  public:
    explicit HdropFiles(HDROP drop) : drop_(drop) {}
    ~HdropFiles() override { release(); }
    // Passing 0xFFFFFFFF as the index makes DragQueryFileA return the number of files in the drop
    // instead of copying a name.
    unsigned count() override { return drop_ ? DragQueryFileA(drop_, 0xFFFFFFFF, nullptr, 0) : 0; }
    std::string name(unsigned index) override {
        if (!drop_) return {};
        // A null buffer asks only for the length without the terminator; the string gets room for
        // the terminator and is then cut back to the characters actually copied.
        const UINT length = DragQueryFileA(drop_, index, nullptr, 0);
        std::string text(length + 1, '\0');
        const UINT copied = DragQueryFileA(drop_, index, text.data(), length + 1);
        text.resize(copied);
        return text;
    }
    // Clears the handle after DragFinish, so the destructor's second call does nothing when the
    // logic has already released the drop.
    void release() override {
        if (drop_) DragFinish(drop_);
        drop_ = nullptr;
    }

  private:
    HDROP drop_;
};

class Win32Platform final : public SystemWindowPlatform {
  public:
    HWND window = nullptr;
    HWND button = nullptr;
    HWND hint = nullptr;
    HWND build = nullptr;
    HFONT font = nullptr;
    bool buttonHot = false;

    void showMessage(MessageKind kind, std::string_view text) override {
        const bool error = kind == MessageKind::Error;
        const std::string title(error ? layout::kErrorTitle : layout::kInformationTitle);
        MessageBoxA(window, std::string(text).c_str(), title.c_str(),
                    MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
    }

    std::optional<std::string> chooseFile(const std::string& initialFolder,
                                          std::string_view filterText,
                                          std::string_view pattern) override {
        // The open dialog reads the filter as null-terminated pairs ending with an extra null, for
        // example "XELO data files\0*.hex\0\0"; the '\0' characters are kept because they are
        // appended to the std::string as chars.
        std::string filter = std::string(filterText) + '\0' + std::string(pattern) + '\0';
        filter += '\0';
        // The 32768 characters leave room for long paths, and the buffer starts empty, so the
        // dialog opens with no file name filled in.
        std::vector<char> name(32768, '\0');
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = window;
        dialog.lpstrFilter = filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = static_cast<DWORD>(name.size());
        dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
        // A cancel and a dialog failure both return no value.
        if (!GetOpenFileNameA(&dialog)) return {};
        return std::string(name.data());
    }

    void enableControl(WindowControl control) override {
        EnableWindow(control == WindowControl::DecodeButton ? button : hint, TRUE);
    }
    void setCaption(std::string_view text) override {
        SetWindowTextA(window, std::string(text).c_str());
    }
    void setBuildLabel(std::string_view text) override {
        SetWindowTextA(build, std::string(text).c_str());
    }
    void acceptDrops() override { DragAcceptFiles(window, TRUE); }
    void close() override { DestroyWindow(window); }
};

HWND makeControl(HWND parent, const char* kind, std::string_view text, DWORD style,
                 const layout::Box& b, int id) {
    HWND control = CreateWindowExA(0, kind, std::string(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, b.left, b.top, b.width, b.height,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleA(nullptr), nullptr);
    // Every control is given the shared font, so gPlatform->font must exist before the first
    // makeControl.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(gPlatform->font), FALSE);
    return control;
}

// The flat Decode button: gradient face, border, image above the caption.
void drawButton(const DRAWITEMSTRUCT& item) {
    const RECT r = item.rcItem;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    // Disabled wins over pressed, and pressed over hot, so a disabled button never shows the warm
    // face.
    const layout::ButtonLook& look = !enabled                          ? layout::kButtonDisabled
                                     : (item.itemState & ODS_SELECTED) ? layout::kButtonPressed
                                     : gPlatform->buttonHot            ? layout::kButtonHot
                                                                       : layout::kButtonNormal;
    HDC dc = item.hDC;
    // One brush per pixel row draws the vertical gradient; each brush is deleted at once so GDI
    // objects do not pile up across repaints.
    for (int row = 0; row < height; ++row) {
        HBRUSH brush = CreateSolidBrush(colourRef(layout::gradient(look, row, height)));
        const RECT line{r.left, r.top + row, r.right, r.top + row + 1};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    }
    HBRUSH border = CreateSolidBrush(colourRef(look.border));
    FrameRect(dc, &r, border);
    DeleteObject(border);

    const layout::ButtonImage image = layout::buttonImage(look, height, !enabled);
    std::vector<DWORD> pixels(image.begin(), image.end()); // 0x00RRGGBB is BGRA in memory
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = layout::kImageSize;
    info.bmiHeader.biHeight = -layout::kImageSize; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Centres the image horizontally: for the 129-pixel button it starts (129 - 24) / 2 = 52
    // pixels from the left edge.
    SetDIBitsToDevice(dc, r.left + (width - layout::kImageSize) / 2,
                      r.top + layout::kButtonImageTop, layout::kImageSize, layout::kImageSize, 0, 0,
                      0, layout::kImageSize, pixels.data(), &info, DIB_RGB_COLORS);

    char caption[32] = {};
    // The caption is read back from the control, so the text given to makeControl is what gets
    // drawn; this buffer holds at most 31 characters.
    GetWindowTextA(item.hwndItem, caption, sizeof caption);
    RECT text{r.left, r.top + layout::kButtonCaptionTop, r.right,
              r.top + layout::kButtonCaptionTop + layout::kButtonCaptionHeight};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourRef(look.text));
    HGDIOBJ oldFont = SelectObject(dc, gPlatform->font);
    DrawTextA(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    // The focus rectangle is inset by 3 pixels so it stays inside the one-pixel border.
    if (item.itemState & ODS_FOCUS) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(dc, &focus);
    }
}

WNDPROC gButtonProc = nullptr;

// Tracks the pointer over the button for its warm face.
LRESULT CALLBACK buttonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    // TrackMouseEvent is armed only on the first move while not hot; the system then sends
    // WM_MOUSELEAVE once, which resets the flag. Both changes repaint without erasing, because
    // drawButton fills the whole face.
    if (message == WM_MOUSEMOVE && !gPlatform->buttonHot) {
        gPlatform->buttonHot = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
        TrackMouseEvent(&track);
        InvalidateRect(button, nullptr, FALSE);
    } else if (message == WM_MOUSELEAVE) {
        gPlatform->buttonHot = false;
        InvalidateRect(button, nullptr, FALSE);
    }
    // Every message still reaches the original button procedure, so clicks and keys work as usual.
    return CallWindowProcA(gButtonProc, button, message, wParam, lParam);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // The minimum and maximum track sizes are equal, so the window cannot be resized away from
        // its design size.
        limits->ptMinTrackSize = {layout::kWidth, layout::kHeight};
        limits->ptMaxTrackSize = {layout::kWidth, layout::kHeight};
        return 0;
    }
    case WM_ACTIVATE:
        // Activation is handled later through a posted message, and only when the window becomes
        // active, not when it loses activation.
        if (LOWORD(wParam) != WA_INACTIVE) PostMessageA(window, kActivated, 0, 0);
        break;
    case kActivated:
        if (gLogic) gLogic->FormActivate();
        return 0;
    case WM_TIMER:
        if (wParam == kTimerId && gLogic) gLogic->Timer1Timer();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED && gLogic)
            gLogic->cxButton1Click();
        return 0;
    case WM_DROPFILES: {
        // The wrapper's destructor calls DragFinish when this case ends, whether or not the logic
        // released the drop itself.
        HdropFiles drop(reinterpret_cast<HDROP>(wParam));
        if (gLogic) gLogic->WMDropFiles(drop);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == kButtonId) {
            drawButton(*item);
            // Other owner-drawn items fall through to the default procedure.
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        // A disabled static, such as the drop hint before enableControl, is drawn in the system's
        // grey text colour.
        if (!IsWindowEnabled(reinterpret_cast<HWND>(lParam)))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        // Returning the face brush paints each static's background in the same colour as the
        // window class background.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<std::string> commandLine() {
    // The C runtime's arguments: the program's path, then the parameters.
    std::vector<std::string> parameters;
    for (int i = 0; i < __argc; ++i)
        parameters.emplace_back(__argv[i]);
    // An empty argument list still yields one entry, so index 0 always exists; it always holds
    // executablePath rather than whatever the runtime passed.
    if (parameters.empty()) parameters.emplace_back();
    parameters[0] = executablePath();
    return parameters;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    Win32Platform platform;
    gPlatform = &platform;
    // A negative height asks for a character height of kFontHeight pixels rather than a cell
    // height.
    platform.font =
        CreateFontA(-layout::kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, std::string(layout::kFontName).c_str());

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) return 1;

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Centres the window on the primary screen: on a screen 1920 pixels wide the left edge is at
    // (1920 - 300) / 2 = 810.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - layout::kWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - layout::kHeight) / 2;
    platform.window =
        CreateWindowExA(0, kClassName, std::string(layout::kDesignCaption).c_str(), style, left,
                        top, layout::kWidth, layout::kHeight, nullptr, nullptr, instance, nullptr);
    if (!platform.window) return 1;
    // The button starts disabled and owner-drawn; enableControl turns it on, and WM_DRAWITEM draws
    // every state.
    platform.button =
        makeControl(platform.window, "BUTTON", layout::kDecodeCaption,
                    BS_OWNERDRAW | WS_TABSTOP | WS_DISABLED, layout::kDecodeButton, kButtonId);
    // Subclasses the button so that pointer moves can be seen; the previous procedure is kept in
    // gButtonProc, and buttonProc forwards to it.
    gButtonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(platform.button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(buttonProc)));
    platform.hint = makeControl(platform.window, "STATIC", layout::kDropHintCaption,
                                SS_LEFT | SS_NOPREFIX | WS_DISABLED, layout::kDropHint, 0);
    platform.build = makeControl(platform.window, "STATIC", layout::kDesignBuildCaption,
                                 SS_LEFT | SS_NOPREFIX, layout::kBuildLabel, 0);
    SetTimer(platform.window, kTimerId, layout::kTimerMilliseconds, nullptr);

    // FormCreate and FormShow run before gLogic is set, so any message sent to the window during
    // them reaches no logic handler.
    MainWindow logic(platform, programState(), commandLine());
    logic.FormCreate();
    logic.FormShow();
    gLogic = &logic;
    // A caller that asks for a hidden window still gets a normal one.
    ShowWindow(platform.window, showCommand == SW_HIDE ? SW_SHOWNORMAL : showCommand);
    UpdateWindow(platform.window);
    SetForegroundWindow(platform.window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageA gives the window dialog keyboard handling, such as Tab between
        // controls; a message it handles is not dispatched again.
        if (IsDialogMessageA(platform.window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Cleared before the logic object goes out of scope at the end of WinMain.
    gLogic = nullptr;
    DeleteObject(platform.font);
    return logic.exitStatus();
}
