// XELODecoder on Linux: the main window drawn with FLTK. It only draws and
// forwards events to MainWindow.
#include "window/fltk/paced_timer.h"
#include "window/main_window.h"
#include "window/system_window_platform.h"
#include "window/uri_list.h"
#include "window/window_layout.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace xelo;
namespace layout = xelo::window;

// The program's one font slot; main fills it from layout::kFontName before any window is shown,
// and every label, caption and dialog text draws with it.
constexpr Fl_Font kFont = FL_FREE_FONT;

void setColour(layout::Rgb c) {
    fl_color(layout::red(c), layout::green(c), layout::blue(c));
}

// Gives a colour value for widget properties such as color(), while setColour only changes the
// current colour used by the fl_ drawing calls inside draw().
Fl_Color flColour(layout::Rgb c) {
    return fl_rgb_color(layout::red(c), layout::green(c), layout::blue(c));
}

// The Decode button: flat gradient face, image above the caption.
class DecodeButton final : public Fl_Button {
  public:
    DecodeButton(const layout::Box& b, std::string_view caption)
        : Fl_Button(b.left, b.top, b.width, b.height) {
        copy_label(std::string(caption).c_str());
        // The whole face is painted in draw(), so FLTK draws no box of its own beneath it.
        box(FL_NO_BOX);
        visible_focus(1);
    }

    // Returning 1 for FL_ENTER is what makes FLTK send this widget the later FL_LEAVE; the base
    // class sees the enter but not the leave, and each of the two events repaints the hover state.
    int handle(int event) override {
        if (event == FL_ENTER || event == FL_LEAVE) {
            hot_ = event == FL_ENTER;
            redraw();
            if (event == FL_ENTER) Fl_Button::handle(event);
            return 1;
        }
        return Fl_Button::handle(event);
    }

  private:
    void draw() override {
        const bool enabled = active_r();
        // Disabled beats pressed, and pressed beats hover: value() is nonzero while the mouse
        // holds the button down.
        const layout::ButtonLook& look = !enabled  ? layout::kButtonDisabled
                                         : value() ? layout::kButtonPressed
                                         : hot_    ? layout::kButtonHot
                                                   : layout::kButtonNormal;
        // The gradient is drawn one horizontal line per pixel row, with each row's colour taken
        // from its position within the height; a 40-pixel button draws 40 lines.
        for (int row = 0; row < h(); ++row) {
            setColour(layout::gradient(look, row, h()));
            fl_xyline(x(), y() + row, x() + w() - 1);
        }
        setColour(look.border);
        fl_rect(x(), y(), w(), h());

        const layout::ButtonImage image = layout::buttonImage(look, h(), !enabled);
        // fl_draw_image with depth 3 wants packed red, green, blue bytes, so each pixel becomes
        // three bytes; the image is centred horizontally, e.g. a width of 100 and kImageSize 32
        // put it 34 pixels in.
        std::vector<unsigned char> rgb;
        rgb.reserve(image.size() * 3);
        for (layout::Rgb p : image) {
            rgb.push_back(layout::red(p));
            rgb.push_back(layout::green(p));
            rgb.push_back(layout::blue(p));
        }
        fl_draw_image(rgb.data(), x() + (w() - layout::kImageSize) / 2,
                      y() + layout::kButtonImageTop, layout::kImageSize, layout::kImageSize, 3);

        setColour(look.text);
        fl_font(kFont, layout::kFontHeight);
        fl_draw(label(), x(), y() + layout::kButtonCaptionTop, w(), layout::kButtonCaptionHeight,
                FL_ALIGN_CENTER);
        // The focus ring is inset 2 pixels and appears only while this button holds keyboard
        // focus, which visible_focus(1) allows.
        if (Fl::focus() == this) draw_focus(FL_FLAT_BOX, x() + 2, y() + 2, w() - 4, h() - 4);
    }

    bool hot_ = false;
};

// The box joins whichever group is current, so when called inside Frame's constructor the window
// becomes its parent.
Fl_Box* makeLabel(const layout::Box& b, std::string_view caption) {
    auto* label = new Fl_Box(b.left, b.top, b.width, b.height);
    label->copy_label(std::string(caption).c_str());
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    label->labelfont(kFont);
    label->labelsize(layout::kFontHeight);
    return label;
}

// The files of a drop, from the URI list the file manager sent.
class UriDrop final : public DroppedFiles {
  public:
    explicit UriDrop(std::vector<std::string> files) : files_(std::move(files)) {}
    unsigned count() override { return static_cast<unsigned>(files_.size()); }
    // An index past the end gives an empty name rather than failing; after release() the count is
    // 0.
    std::string name(unsigned index) override {
        return index < files_.size() ? files_[index] : std::string();
    }
    void release() override { files_.clear(); }

  private:
    std::vector<std::string> files_;
};

class Frame;

class FltkPlatform final : public SystemWindowPlatform {
  public:
    // Set in main before MainWindow exists; the control, caption, drop and close methods all
    // dereference it.
    Frame* frame = nullptr;
    void showMessage(MessageKind kind, std::string_view text) override;
    std::optional<std::string> chooseFile(const std::string& initialFolder,
                                          std::string_view filterText,
                                          std::string_view pattern) override;
    void enableControl(WindowControl control) override;
    void setCaption(std::string_view text) override;
    void setBuildLabel(std::string_view text) override;
    void acceptDrops() override;
    void close() override;
};

// The main window: forwards drops and activation.
class Frame final : public Fl_Double_Window {
  public:
    Frame() : Fl_Double_Window(layout::kWidth, layout::kHeight) {
        copy_label(std::string(layout::kDesignCaption).c_str());
        xclass("XELODecoder");
        color(flColour(layout::kWindowFace));
        // The button starts disabled; FormCreate enables it only once the library has loaded.
        button = new DecodeButton(layout::kDecodeButton, layout::kDecodeCaption);
        button->deactivate();
        // logic is set in main right after construction and before the window is shown, so a click
        // always finds it.
        button->callback(
            [](Fl_Widget*, void* data) { static_cast<Frame*>(data)->logic->cxButton1Click(); },
            this);
        hint = makeLabel(layout::kDropHint, layout::kDropHintCaption);
        hint->deactivate();
        build = makeLabel(layout::kBuildLabel, layout::kDesignBuildCaption);
        end();
        // Escape does not close the main window, as FLTK's windows do by
        // default; the window manager's close still does.
        callback([](Fl_Widget* window, void*) {
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
            window->hide();
        });
        // Equal minimum and maximum sizes keep the window from being resized.
        size_range(layout::kWidth, layout::kHeight, layout::kWidth, layout::kHeight);
        position((Fl::w() - layout::kWidth) / 2, (Fl::h() - layout::kHeight) / 2);
    }

    int handle(int event) override {
        switch (event) {
        case FL_FOCUS:
            // After FormActivate the event still reaches the base handler through the break.
            logic->FormActivate();
            break;
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_LEAVE:
            // Returning 1 accepts the drag; when drops are off, the base handler decides.
            return dropsAccepted ? 1 : Fl_Double_Window::handle(event);
        case FL_DND_RELEASE:
            if (!dropsAccepted) break;
            // Accepting the release makes FLTK deliver the dropped data as an FL_PASTE; the flag
            // tells that paste apart from an ordinary clipboard paste.
            receivingDrop_ = true;
            return 1;
        case FL_PASTE:
            if (!receivingDrop_) break;
            receivingDrop_ = false;
            {
                std::string_view text(Fl::event_text(),
                                      static_cast<std::size_t>(Fl::event_length()));
                // The reported length may count trailing NUL bytes, which are trimmed so the URI
                // list parser sees only text.
                while (!text.empty() && text.back() == '\0')
                    text.remove_suffix(1);
                UriDrop drop(filesFromUriList(text));
                logic->WMDropFiles(drop);
            }
            return 1;
        default:
            break;
        }
        return Fl_Double_Window::handle(event);
    }

    MainWindow* logic = nullptr;
    DecodeButton* button = nullptr;
    Fl_Box* hint = nullptr;
    Fl_Box* build = nullptr;
    bool dropsAccepted = false;

  private:
    bool receivingDrop_ = false;
};

// A modal message with one OK button. Its text is also put on the dialog's
// window as the property _XELO_MESSAGE_TEXT, for tools that read dialogs
// without seeing them.
void FltkPlatform::showMessage(MessageKind kind, std::string_view text) {
    // Carriage returns are dropped, so CRLF text measures and shows as single line breaks.
    std::string shown;
    for (char c : text)
        if (c != '\r') shown += c;
    fl_font(kFont, layout::kFontHeight);
    int textWidth = 0;
    int textHeight = 0;
    // A width of 0 measures without wrapping, so the dialog grows to fit the longest line.
    fl_measure(shown.c_str(), textWidth, textHeight, 0);
    // A 300-pixel text gives a 384-pixel dialog, and a short text still gets 220; a 20-pixel text
    // height is raised to 32, making the dialog 102 high.
    const int width = std::max(textWidth + 84, 220);
    const int height = std::max(textHeight, 32) + 70;
    const bool error = kind == MessageKind::Error;
    Fl_Window dialog(width, height);
    dialog.color(flColour(layout::kWindowFace));
    dialog.copy_label(std::string(error ? layout::kErrorTitle : layout::kInformationTitle).c_str());
    Fl_Box icon(14, 14, 32, 32, error ? "X" : "i");
    icon.box(FL_OVAL_BOX);
    icon.color(error ? fl_rgb_color(0xC8, 0x20, 0x20) : fl_rgb_color(0x20, 0x50, 0xC0));
    icon.labelcolor(FL_WHITE);
    icon.labelfont(FL_HELVETICA_BOLD);
    icon.labelsize(18);
    Fl_Box message(58, 14, textWidth + 10, std::max(textHeight, 32));
    message.copy_label(shown.c_str());
    message.labelfont(kFont);
    message.labelsize(layout::kFontHeight);
    // Text taller than the icon is aligned to the top, while shorter text is centred beside the
    // icon.
    message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | (textHeight > 32 ? FL_ALIGN_TOP : 0));
    Fl_Return_Button ok(width / 2 - 40, height - 38, 80, 26, "OK");
    ok.labelfont(kFont);
    ok.labelsize(layout::kFontHeight);
    // Hiding the dialog ends the wait loop below, and so does the window manager's close.
    ok.callback([](Fl_Widget* w, void*) { w->window()->hide(); });
    dialog.end();
    dialog.set_modal();
    dialog.position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
    dialog.show();
    // Flushing maps the window so fl_xid returns a real X window to carry the property; the
    // property holds the text exactly as given, carriage returns included.
    Fl::flush();
    if (Window xid = fl_xid(&dialog)) {
        const Atom property = XInternAtom(fl_display, "_XELO_MESSAGE_TEXT", False);
        const Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
        XChangeProperty(fl_display, xid, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
        XFlush(fl_display);
    }
    // The dialog is modal, so the main window gets no input while this loop runs; the loop returns
    // once the dialog hides, and the stack widgets are then destroyed.
    while (dialog.shown())
        Fl::wait();
}

std::optional<std::string> FltkPlatform::chooseFile(const std::string& initialFolder,
                                                    std::string_view filterText,
                                                    std::string_view pattern) {
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    // FLTK's filter syntax is a name, a tab, then the pattern.
    const std::string filter = std::string(filterText) + "\t" + std::string(pattern);
    chooser.filter(filter.c_str());
    chooser.directory(initialFolder.c_str());
    // show() returns 0 when a file was picked, 1 on cancel and -1 on error; only a pick with a
    // name gives a value.
    if (chooser.show() != 0 || !chooser.filename()) return {};
    return std::string(chooser.filename());
}

void FltkPlatform::enableControl(WindowControl control) {
    // Any other control is left as it is.
    if (control == WindowControl::DecodeButton) frame->button->activate();
    if (control == WindowControl::DropHint) frame->hint->activate();
}

void FltkPlatform::setCaption(std::string_view text) {
    frame->copy_label(std::string(text).c_str());
}

void FltkPlatform::setBuildLabel(std::string_view text) {
    frame->build->copy_label(std::string(text).c_str());
    // The label box paints no background, so the whole window is redrawn to clear the old text.
    frame->redraw();
}

void FltkPlatform::acceptDrops() {
    frame->dropsAccepted = true;
}

void FltkPlatform::close() {
    // Hiding the only window lets Fl::run return, and main then exits.
    frame->hide();
}

// The window needs an X display. Without one, say so and name the program
// that does the same work without any; false then.
bool openDisplay() {
    // With nullptr, XOpenDisplay uses the DISPLAY environment variable; the open connection is
    // handed to FLTK.
    Display* display = XOpenDisplay(nullptr);
    if (display) {
        fl_open_display(display);
        return true;
    }
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY is reported apart from one that names a display that could not be
    // opened.
    const std::string which = name && *name
                                  ? std::string("cannot open the display \"") + name + "\""
                                  : std::string("DISPLAY is not set");
    std::fprintf(stderr,
                 "XELODecoder: no display found (%s).\n"
                 "xelo-decode does the same work without a display: xelo-decode FILE.hex "
                 "(see 'xelo-decode --help').\n",
                 which.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!openDisplay()) return 1;
    Fl::set_font(kFont, std::string(layout::kFontName).c_str());
    // A full-colour visual lets the gradient and image colours show as given.
    Fl::visual(FL_RGB);
    FltkPlatform platform;
    Frame frame;
    platform.frame = &frame;
    // MainWindow makes itself the message presenter, so platform and frame must exist first; it is
    // destroyed before them at the end of main.
    MainWindow logic(platform, programState(), std::vector<std::string>(argv, argv + argc));
    frame.logic = &logic;

    // The library is loaded and the controls enabled, then the caption and build label are set,
    // all before the window appears.
    logic.FormCreate();
    logic.FormShow();
    frame.show();
    // A zero timeout runs FormActivate on the loop's first pass even if the window never gets
    // focus, so the command line is still handled; FormActivate ignores the calls after the first.
    Fl::add_timeout(
        0.0, [](void* data) { static_cast<MainWindow*>(data)->FormActivate(); }, &logic);
    // Each tick drives the close countdown that a silent run sets.
    PacedTimer timer(std::chrono::milliseconds(layout::kTimerMilliseconds),
                     [&logic] { logic.Timer1Timer(); });
    timer.start();
    // Fl::run returns once no window is shown.
    Fl::run();
    return logic.exitStatus();
}
