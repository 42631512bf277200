// The control classes: their records, property lists applied to them, their widgets,
// containers, locks, keys and events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <chrono>
#include <cmath>
#include <climits>
#include <functional>

#include "platform/runtime.h"
#include "platform/ui.h"
#include "tests/support/event_loop.h"
#include "tests/support/ticks.h"
#include "tests/support/scripted_interaction.h"

using namespace platform;
using fixtures::RunEventLoop;
namespace pl = platform::property_list;

namespace {

// ---- Records ------------------------------------------------------------------------------

TEST(ControlClasses, EachComesFromItsParent) {
  // Each case pairs a record with the name it must carry and the record it must name as its
  // parent; only Control expects a null parent.
  struct Case {
    ClassRecord* record;
    const char* name;
    ClassRecord* parent;
  };
  // Control is the root and RectControl derives from it. The eight visible classes all derive from
  // RectControl directly, never from one another, so a change of ancestry in any of them shows up
  // here.
  for (const Case& c : {
           Case{Control::GetClass(), "Control", nullptr},
           Case{RectControl::GetClass(), "RectControl", Control::GetClass()},
           Case{GroupBox::GetClass(), "GroupBox", RectControl::GetClass()},
           Case{CheckBox::GetClass(), "CheckBox", RectControl::GetClass()},
           Case{PushButton::GetClass(), "PushButton", RectControl::GetClass()},
           Case{Label::GetClass(), "Label", RectControl::GetClass()},
           Case{ProgressBar::GetClass(), "ProgressBar", RectControl::GetClass()},
           Case{Line::GetClass(), "Line", RectControl::GetClass()},
           Case{Rectangle::GetClass(), "Rectangle", RectControl::GetClass()},
           Case{TextArea::GetClass(), "TextArea", RectControl::GetClass()},
       }) {
    // All ten cases run in one test, so the trace is what tells which class failed.
    SCOPED_TRACE(c.name);
    // The record's name is a C string, so EXPECT_STREQ compares the characters; EXPECT_EQ would
    // compare the pointers.
    EXPECT_STREQ(c.record->name, c.name);
    // Parents are compared as pointers, so GetClass has to hand back the very same record on every
    // call.
    EXPECT_EQ(c.record->parent, c.parent);
  }
}

// A class's events are numbered after all of its parent's events, so an inherited event keeps its
// number in every subclass: Close is 1 in Control, and Open is 2 in both Label and PushButton.
TEST(ControlClasses, EventNumbersCountTheParentsEventsFirst) {
  EXPECT_EQ(RuntimeEventNumber(Control::GetClass(), "Close"), 1u);
  EXPECT_EQ(RuntimeEventNumber(Label::GetClass(), "Open"), 2u);
  EXPECT_EQ(RuntimeEventNumber(PushButton::GetClass(), "Open"), 2u);
  // PushButton's own Action is 15. The handler bindings further down pass this 15 as a literal, so
  // reordering the events of PushButton or of any ancestor means changing those literals too.
  EXPECT_EQ(RuntimeEventNumber(PushButton::GetClass(), "Action"), 15u);
  // A name the class lacks raises a RuntimeException rather than yielding some number; Label has
  // no Action.
  EXPECT_THROW(RuntimeEventNumber(Label::GetClass(), "Action"), RuntimeException);
}

// Every name that the windows' lists use, as they spell it, with the type the class declares.
TEST(ControlClasses, EveryNameOfTheirListsIsAPropertyOfTheDeclaredType) {
  using Names = std::vector<std::pair<const char*, const char*>>;
  // These eighteen names belong to every class derived from RectControl. Each is paired with the
  // type code its class declares, and the codes are compared as plain strings.
  const Names rect = {{"Name", "s"},       {"Index", "i4"},      {"Left", "i4"},           {"Top", "i4"},
                      {"Width", "i4"},     {"Height", "i4"},     {"LockLeft", "b"},        {"LockTop", "b"},
                      {"LockRight", "b"},  {"LockBottom", "b"},  {"TabPanelIndex", "i4"},  {"TabIndex", "i4"},
                      {"TabStop", "b"},    {"Enabled", "b"},     {"Visible", "b"},         {"HelpTag", "s"},
                      {"AutoDeactivate", "b"}, {"InitialParent", "s"}};
  // The font names apply only to classes that show text. TextUnit is looked up here as a property
  // with a setter, even though a property list may not carry it, as a later test shows.
  const Names font = {{"TextFont", "s"}, {"Bold", "b"}, {"Italic", "b"}, {"Underline", "b"}, {"TextUnit", "u1"}};
  struct Case {
    ClassRecord* record;
    Names names;
  };
  // These are the names specific to each class. State and ButtonStyle carry type names of their
  // own instead of a short code. Some spellings, such as Multiline and ScrollbarVertical, differ
  // in case from the declared names and rely on the lookup ignoring case.
  const std::vector<Case> cases = {
      {GroupBox::GetClass(), {{"Caption", "s"}}},
      {CheckBox::GetClass(),
       {{"Caption", "s"}, {"State", "State"}, {"Value", "b"}, {"DataSource", "s"}, {"DataField", "s"}}},
      {PushButton::GetClass(),
       {{"Caption", "s"}, {"Default", "b"}, {"Cancel", "b"}, {"ButtonStyle", "ButtonStyle"}}},
      {Label::GetClass(),
       {{"Text", "s"}, {"TextAlign", "i4"}, {"TextColor", "color"}, {"Multiline", "b"}, {"Selectable", "b"},
        {"Transparent", "b"}, {"DataSource", "s"}, {"DataField", "s"}}},
      {ProgressBar::GetClass(), {{"Value", "i4"}, {"Maximum", "i4"}}},
      {Line::GetClass(),
       {{"X1", "i4"}, {"X2", "i4"}, {"Y1", "i4"}, {"Y2", "i4"}, {"BorderWidth", "i4"}, {"LineColor", "color"}}},
      {Rectangle::GetClass(),
       {{"FillColor", "color"}, {"BorderWidth", "i4"}, {"TopLeftColor", "color"}, {"BottomRightColor", "color"}}},
      {TextArea::GetClass(),
       {{"Border", "b"},         {"Multiline", "b"},      {"ScrollbarHorizontal", "b"},
        {"ScrollbarVertical", "b"}, {"Styled", "b"},      {"UseFocusRing", "b"},
        {"TextColor", "color"},  {"BackColor", "color"},  {"Format", "s"},
        {"HideSelection", "b"},  {"Text", "s"},           {"Mask", "s"},
        {"ReadOnly", "b"},       {"LimitText", "i4"},     {"AcceptTabs", "b"},
        {"Alignment", "i4"},     {"AutomaticallyCheckSpelling", "b"}, {"DataSource", "s"},
        {"DataField", "s"},      {"LineSpacing", "d"}}},
  };
  // Each class is checked against the RectControl names, then its own names, then the font names
  // if it shows text. For Label that comes to 18 + 8 + 5 = 31 lookups.
  for (const Case& c : cases) {
    Names all = rect;
    all.insert(all.end(), c.names.begin(), c.names.end());
    // ProgressBar, Line and Rectangle are the only classes treated as showing no text.
    const bool showsText = c.record != ProgressBar::GetClass() && c.record != Line::GetClass() &&
                           c.record != Rectangle::GetClass();
    if (showsText) all.insert(all.end(), font.begin(), font.end());
    // The structured binding yields the name and the expected type code of each pair.
    for (const auto& [name, type] : all) {
      SCOPED_TRACE(std::string(c.record->name) + "." + name);
      const PropertyEntry* property = RuntimeFindProperty(c.record, name);
      // An ASSERT inside the loop returns from the whole test, so once one name is missing, the
      // classes after it go unchecked.
      ASSERT_NE(property, nullptr);
      EXPECT_STREQ(property->type, type);
      // Property lists are applied through the setters, so a name without a setter could not be
      // written by any list.
      EXPECT_NE(property->setter, nullptr);
    }
    // For the classes without text, only TextUnit is checked for absence; the other font names are
    // not.
    if (!showsText) {
      EXPECT_EQ(RuntimeFindProperty(c.record, "TextUnit"), nullptr) << c.record->name;
    }
  }
}

TEST(ControlClasses, NamesMatchWithoutRegardToCase) {
  // The lookup ignores case, and the entry it returns keeps the spelling the class declares.
  EXPECT_STREQ(RuntimeFindProperty(Label::GetClass(), "Multiline")->name, "MultiLine");
  EXPECT_STREQ(RuntimeFindProperty(Label::GetClass(), "MULTILINE")->name, "MultiLine");
  EXPECT_STREQ(RuntimeFindProperty(TextArea::GetClass(), "ScrollbarVertical")->name, "ScrollBarVertical");
  // Only case is ignored: an inner space makes another name, so the lookup gives null.
  EXPECT_EQ(RuntimeFindProperty(Label::GetClass(), "Multi line"), nullptr);
}

// Each concrete class must produce an object whose Record() is the very record that made it, and
// that object must cast to RectControl.
TEST(ControlClasses, ARecordMakesControlsOfItsClass) {
  for (ClassRecord* record : {GroupBox::GetClass(), CheckBox::GetClass(), PushButton::GetClass(), Label::GetClass(),
                              ProgressBar::GetClass(), Line::GetClass(), Rectangle::GetClass(), TextArea::GetClass()}) {
    SCOPED_TRACE(record->name);
    // RuntimeNewObject makes the object outside any window, so no Host is needed here.
    const Ref<Object> object = RuntimeNewObject(record);
    EXPECT_EQ(object->Record(), record);
    // A failed cast is expected to give null, which the ASSERT catches before the object is used.
    const Ref<RectControl> control = RuntimeCheckCast<RectControl>(object, RectControl::GetClass());
    ASSERT_NE(control, nullptr);
    // The constructor through the class's table of virtual operations, as a window's code calls it.
    EXPECT_NO_THROW((Operation<void(RectControl&)>(0)(*control)));
    // Slot 0 is called without a name, so this check ties it to the first member entry, which must
    // be the Constructor.
    EXPECT_STREQ(control->Record()->members.entries[0].name, "Constructor");
  }
  // An abstract record such as RectControl refuses to make objects with a RuntimeException.
  EXPECT_THROW(RuntimeNewObject(RectControl::GetClass()), RuntimeException) << "it makes no objects of its own";
}

// ---- A window to put controls in ----------------------------------------------------------

// Builds its controls as a window's construction does: made from the class, constructed,
// registered under its name, then its list applied.
class Host : public Window {
 public:
  // The size given here is applied only when the window lays itself out.
  Host(int width, int height) : Window("ControlsHost"), width_(width), height_(height) {}
  // This runs once, from OnCreateControls; a Host left without it creates no controls.
  std::function<void(Host&)> build;

  // The order matters. The control is made and constructed, then registered under its name, then
  // attached, and only then gets its list. A list naming an InitialParent therefore finds every
  // control registered before it; CheckBox2's list, for instance, needs GroupBox1 to have been
  // made first.
  template <class C>
  Ref<C> Make(const String& name, std::string_view list) {
    const Ref<C> control = RuntimeCheckCast<C>(__New(C::GetClass()), C::GetClass());
    control->Constructor();
    _AddControl(name, control);
    // Registration gives a control its window; this names the window itself, for a
    // registration that gives the content area alone.
    control->AttachToWindow(*this, Content());
    // The list is applied to the control found again by name, so the name passed in must be the
    // one it was registered under.
    RuntimeMassPropertySetter(_ControlByName(name), list);
    return control;
  }
  template <class C>
  Ref<C> Get(std::string_view name) const {
    // The one-argument RuntimeCheckCast is used here, relying on C being deducible from the
    // template argument alone.
    return RuntimeCheckCast<C>(_ControlByName(name));
  }
  // This maps the widget's origin into the content area's coordinates through however many
  // containers lie between. It is how the tests check window coordinates no matter what the
  // widget's parent is.
  QPoint InWindow(const Ref<RectControl>& control) const {
    return control->Widget()->mapTo(Content(), QPoint(0, 0));
  }

 protected:
  // The window's size always comes from the constructor's arguments, whatever the build callback
  // did to it in between.
  void OnLayout() override {
    SetWidth(width_);
    SetHeight(height_);
  }
  // The window's construction calls this hook, so every control is made while the window is being
  // built, as a real window's lists would make them.
  void OnCreateControls() override {
    if (build) build(*this);
  }

 private:
  int width_, height_;
};

class HostTest : public testing::Test {
 protected:
  // The build callback has to be in place before Constructor. The tests look up controls right
  // after Open returns, so they must exist by then.
  Ref<Host> Open(int width, int height, std::function<void(Host&)> build) {
    host = New<Host>(width, height);
    host->build = std::move(build);
    host->Constructor();
    // Running the loop lets showing, layout and pending widget updates happen before any check
    // reads geometry or visibility.
    RunEventLoop();
    return host;
  }
  // Tests that never call Open leave host null, so the Close is guarded.
  void TearDown() override {
    if (host) host->Close();
    host = nullptr;
    // The loop runs once more so that the window's closing is processed before the next test opens
    // its own.
    RunEventLoop();
  }
  Ref<Host> host;
};

// ---- Property lists -----------------------------------------------------------------------

constexpr auto kGroupBox1 = pl::Compile([] {
  // This is the options group as the main window's list gives it. Index INT32_MIN has to come back
  // intact, and the accented Caption checks that text is carried without mangling its characters.
  return std::array{pl::Text("Name", "GroupBox1"), pl::Integer("Index", INT32_MIN), pl::Integer("Left", 20),
                    pl::Integer("Top", 20), pl::Integer("Width", 556), pl::Integer("Height", 178),
                    pl::Boolean("LockLeft", true), pl::Boolean("LockTop", true), pl::Boolean("LockRight", false),
                    pl::Boolean("LockBottom", false), pl::Integer("TabPanelIndex", 0), pl::Integer("TabIndex", 1),
                    pl::Boolean("TabStop", true), pl::Text("Caption", "Paramètres"), pl::Boolean("Enabled", true),
                    pl::Boolean("Visible", true), pl::Text("HelpTag", ""), pl::Boolean("AutoDeactivate", true),
                    pl::Text("TextFont", "System"), pl::Boolean("Bold", false), pl::Boolean("Italic", false),
                    pl::Boolean("Underline", false), pl::Text("InitialParent", "")};
});

// A check box of the options group, disabled; HelpTag "" and TabPanelIndex 0 are the same
// four bytes, read by their declared types.
constexpr auto kCheckBox2 = pl::Compile([] {
  // This list is disabled and names GroupBox1 as its InitialParent, so GroupBox1 must be
  // registered in the same window before this list is applied.
  return std::array{pl::Text("Name", "CheckBox2"), pl::Integer("Index", INT32_MIN), pl::Integer("Left", 29),
                    pl::Integer("Top", 104), pl::Integer("Width", 240), pl::Integer("Height", 20),
                    pl::Boolean("LockLeft", true), pl::Boolean("LockTop", true), pl::Boolean("LockRight", false),
                    pl::Boolean("LockBottom", false), pl::Integer("TabPanelIndex", 0), pl::Integer("TabIndex", 3),
                    pl::Boolean("TabStop", true), pl::Text("Caption", "Traiter les colonnes de type Date"),
                    pl::Boolean("Enabled", false), pl::Boolean("Visible", true), pl::Text("HelpTag", ""),
                    pl::Boolean("AutoDeactivate", true), pl::Text("TextFont", "System"), pl::Boolean("Bold", false),
                    pl::Boolean("Italic", false), pl::Boolean("Underline", false), pl::Integer("State", 0),
                    pl::Boolean("Value", false), pl::Text("DataSource", ""), pl::Text("DataField", ""),
                    pl::Text("InitialParent", "GroupBox1")};
});

// A partial list: only the properties it names change, and every other one keeps its default.
constexpr auto kCheckedBox = pl::Compile([] {
  return std::array{pl::Boolean("Value", true), pl::Text("Caption", "Récursif"), pl::Boolean("Bold", true)};
});
// State 2 is the value the checks below expect to show as Qt's partially checked state.
constexpr auto kIndeterminateBox = pl::Compile([] { return std::array{pl::Integer("State", 2)}; });

// Default is true here, and Italic is the only font flag the list sets.
constexpr auto kBtnDemarrer = pl::Compile([] {
  return std::array{pl::Text("Name", "BtnDemarrer"), pl::Integer("Left", 452), pl::Integer("Top", 210),
                    pl::Integer("Width", 124), pl::Integer("Height", 20), pl::Integer("TabIndex", 0),
                    pl::Text("Caption", "Démarrer"), pl::Boolean("Default", true), pl::Boolean("Cancel", false),
                    pl::Integer("ButtonStyle", 0), pl::Text("TextFont", "System"), pl::Boolean("Italic", true),
                    pl::Text("InitialParent", "")};
});
// Cancel is true here, yet the key test below shows that Esc never presses this button.
constexpr auto kBtnQuitter = pl::Compile([] {
  return std::array{pl::Text("Name", "BtnQuitter"), pl::Integer("Left", 20), pl::Integer("Top", 210),
                    pl::Integer("Width", 80), pl::Integer("Height", 20), pl::Text("Caption", "Quitter"),
                    pl::Boolean("Default", false), pl::Boolean("Cancel", true), pl::Text("InitialParent", "")};
});

// A value label of the progress panel: black and opaque.
constexpr auto kNomDossier = pl::Compile([] {
  // At 222, 326 and 208 by 20, this label covers x 222 to 429 and y 326 to 345, which is where the
  // painting test samples its background.
  return std::array{pl::Text("Name", "NomDossier"), pl::Integer("Left", 222), pl::Integer("Top", 326),
                    pl::Integer("Width", 208), pl::Integer("Height", 20), pl::Integer("TabIndex", 16),
                    pl::Text("Text", "Nom du dossier"), pl::Integer("TextAlign", 0), pl::Colour("TextColor", kBlack),
                    pl::Boolean("Multiline", false), pl::Boolean("Enabled", true), pl::Boolean("Visible", true),
                    pl::Boolean("Selectable", false), pl::Boolean("Transparent", false), pl::Text("HelpTag", ""),
                    pl::Text("TextFont", "System"), pl::Text("InitialParent", "")};
});
// A caption of the panel inside the black rectangle: white and transparent.
constexpr auto kNomDossier2 = pl::Compile([] {
  // Its window coordinates are (35, 326). Inside Rectangle1, which sits at (27, 325), that makes
  // its position within the rectangle (8, 1).
  return std::array{pl::Text("Name", "NomDossier2"), pl::Integer("Left", 35), pl::Integer("Top", 326),
                    pl::Integer("Width", 148), pl::Integer("Height", 20), pl::Integer("TabIndex", 0),
                    pl::Text("Text", "Nom"), pl::Integer("TextAlign", 0), pl::Colour("TextColor", kWhite),
                    pl::Boolean("Multiline", false), pl::Boolean("Transparent", true),
                    pl::Text("InitialParent", "Rectangle1")};
});
// Its twin on the window.
constexpr auto kNomDossier1 = pl::Compile([] {
  // It has the same place and size as NomDossier2 but no InitialParent, so it lies directly on the
  // content area.
  return std::array{pl::Text("Name", "NomDossier1"), pl::Integer("Left", 35), pl::Integer("Top", 326),
                    pl::Integer("Width", 148), pl::Integer("Height", 20), pl::Text("Text", "Nom"),
                    pl::Colour("TextColor", kWhite), pl::Boolean("Transparent", true), pl::Text("InitialParent", "")};
});
constexpr auto kWrappedLabel = pl::Compile([] {
  // TextAlign 3 shows as right alignment and 2 as centred; the checks below pair those values with
  // Qt's alignment flags.
  return std::array{pl::Integer("TextAlign", 3), pl::Boolean("Multiline", true), pl::Boolean("Selectable", true),
                    pl::Text("HelpTag", "Aide"), pl::Boolean("Underline", true), pl::Boolean("Visible", false)};
});
constexpr auto kCentredLabel = pl::Compile([] { return std::array{pl::Integer("TextAlign", 2)}; });

constexpr auto kProgressBar1 = pl::Compile([] {
  // Maximum 0 with the Qt minimum of 0 gives Qt's busy indicator instead of a filled bar.
  return std::array{pl::Text("Name", "ProgressBar1"), pl::Integer("Left", 192), pl::Integer("Top", 274),
                    pl::Integer("Width", 217), pl::Integer("Height", 20), pl::Integer("TabPanelIndex", 0),
                    pl::Boolean("Visible", true), pl::Text("HelpTag", ""), pl::Boolean("Enabled", true),
                    pl::Integer("Value", 0), pl::Integer("Maximum", 0), pl::Text("InitialParent", "")};
});
constexpr auto kCountingBar = pl::Compile([] {
  // The entries are applied in list order, so Value arrives while Maximum still has its earlier
  // value. The check requires the 7 to survive that.
  return std::array{pl::Integer("Value", 7), pl::Integer("Maximum", 10), pl::Text("HelpTag", "sept")};
});

constexpr auto kLine1 = pl::Compile([] {
  // Left, Width and Height are given, but the widget is placed from the segment. From X1 214 to X2
  // 574 it spans 574 − 214 + 1 = 361 pixels, and it is one pixel high at BorderWidth 1.
  return std::array{pl::Text("Name", "Line1"), pl::Integer("Index", INT32_MIN), pl::Integer("Top", 351),
                    pl::Integer("Left", 214), pl::Integer("Width", 100), pl::Integer("Height", 50),
                    pl::Integer("X1", 214), pl::Integer("X2", 574), pl::Integer("Y1", 351), pl::Integer("Y2", 351),
                    pl::Integer("TabPanelIndex", 0), pl::Boolean("Visible", true), pl::Integer("BorderWidth", 1),
                    pl::Colour("LineColor", kBlack), pl::Text("InitialParent", "")};
});
constexpr auto kLine9 = pl::Compile([] {
  return std::array{pl::Text("Name", "Line9"), pl::Integer("Top", 351), pl::Integer("Left", 24),
                    pl::Integer("Width", 100), pl::Integer("Height", 50), pl::Integer("X1", 24),
                    pl::Integer("X2", 212), pl::Integer("Y1", 351), pl::Integer("Y2", 351),
                    pl::Integer("BorderWidth", 1), pl::Colour("LineColor", kWhite), pl::Text("InitialParent", "")};
});
constexpr auto kThickSlantedLine = pl::Compile([] {
  // The segment's own box runs from x 10 to 50 and y 30 to 40. The check expects it grown to x 9
  // to 52 and y 29 to 42.
  return std::array{pl::Integer("Width", 100), pl::Integer("Height", 50), pl::Integer("X1", 50), pl::Integer("X2", 10),
                    pl::Integer("Y1", 30), pl::Integer("Y2", 40), pl::Integer("BorderWidth", 4)};
});

constexpr auto kRectangle1 = pl::Compile([] {
  // A black rectangle covering x 27 to 214 and y 325 to 511. Line9 and NomDossier2 are drawn over
  // it.
  return std::array{pl::Text("Name", "Rectangle1"), pl::Integer("Index", INT32_MIN), pl::Integer("Left", 27),
                    pl::Integer("Top", 325), pl::Integer("Width", 188), pl::Integer("Height", 187),
                    pl::Boolean("LockLeft", true), pl::Boolean("LockTop", true), pl::Boolean("LockRight", false),
                    pl::Boolean("LockBottom", false), pl::Integer("TabIndex", 15), pl::Integer("TabPanelIndex", 0),
                    pl::Boolean("Visible", true), pl::Text("HelpTag", ""), pl::Boolean("AutoDeactivate", true),
                    pl::Boolean("Enabled", true), pl::Colour("FillColor", kBlack), pl::Integer("BorderWidth", 1),
                    pl::Colour("TopLeftColor", kBlack), pl::Colour("BottomRightColor", kBlack),
                    pl::Text("InitialParent", "")};
});

constexpr auto kTextArea1 = pl::Compile([] {
  // The Text uses lone carriage returns as line breaks. The list holds neither LineSpacing nor
  // TextUnit, so values set by code before the list survive it.
  return std::array{
      pl::Text("Name", "TextArea1"), pl::Integer("Index", INT32_MIN), pl::Integer("Left", 20), pl::Integer("Top", 20),
      pl::Integer("Width", 560), pl::Integer("Height", 360), pl::Boolean("LockLeft", true),
      pl::Boolean("LockTop", true), pl::Boolean("LockRight", true), pl::Boolean("LockBottom", true),
      pl::Integer("TabPanelIndex", 0), pl::Integer("TabIndex", 0), pl::Boolean("TabStop", true),
      pl::Boolean("Border", true), pl::Boolean("Multiline", true), pl::Boolean("ScrollbarHorizontal", false),
      pl::Boolean("ScrollbarVertical", true), pl::Boolean("Styled", true), pl::Boolean("UseFocusRing", true),
      pl::Colour("TextColor", kBlack), pl::Colour("BackColor", kWhite), pl::Boolean("Enabled", true),
      pl::Text("Format", ""), pl::Boolean("Visible", true), pl::Text("HelpTag", ""),
      pl::Boolean("AutoDeactivate", true), pl::Boolean("HideSelection", true), pl::Text("TextFont", "System"),
      pl::Boolean("Bold", false), pl::Boolean("Italic", false), pl::Boolean("Underline", false),
      pl::Text("Text", "Aide : un\r\rdeux \r - trois"), pl::Text("Mask", ""), pl::Boolean("ReadOnly", true),
      pl::Integer("LimitText", 0), pl::Boolean("AcceptTabs", false), pl::Integer("Alignment", 0),
      pl::Boolean("AutomaticallyCheckSpelling", true), pl::Text("DataSource", ""), pl::Text("DataField", "")};
});

// The string_view points into the compiled array. The arrays are constexpr objects of static
// duration, so views stored in the cases below stay valid for the whole program.
template <std::size_t N>
std::string_view Bytes(const std::array<char, N>& list) {
  return pl::View(list);
}

// This assumes the label's widget is a QLabel, which the label cases below rely on.
QString LabelText(const Ref<Label>& label) { return static_cast<QLabel*>(label->Widget())->text(); }

// A control made in a window from its class and given one list; the check looks at the
// control and at its widget.
struct ListCase {
  const char* name;
  // It runs inside the Host's build callback, so the control is made during the window's
  // construction.
  std::function<Ref<RectControl>(Host&)> make;
  std::function<void(Host&, RectControl&)> check;
};

// GoogleTest calls this to print a parameter, so failures show the case's name instead of the
// bytes of its two std::function members.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

template <class C>
std::function<Ref<RectControl>(Host&)> Made(const char* name, std::string_view list) {
  return [=](Host& host) -> Ref<RectControl> { return host.Make<C>(name, list); };
}

// Each name here also becomes the suffix of a test name, so it must be unique and made only of
// letters, digits and underscores.
const ListCase kListCases[] = {
    {"GroupBox", Made<GroupBox>("GroupBox1", Bytes(kGroupBox1)),
     [](Host&, RectControl& control) {
       // Casting to a reference throws std::bad_cast if the control is of another class, so a
       // mix-up between case and check fails loudly.
       auto& box = dynamic_cast<GroupBox&>(control);
       EXPECT_EQ(box.Name(), "GroupBox1");
       // Index holds INT32_MIN, the most negative value, and must read back unchanged.
       EXPECT_EQ(box.Index(), INT32_MIN);
       EXPECT_EQ(box.Caption(), "Paramètres");
       EXPECT_EQ(static_cast<QGroupBox*>(box.Widget())->title(), QStringLiteral("Paramètres"));
       EXPECT_EQ(box.Widget()->geometry(), QRect(20, 20, 556, 178));
       EXPECT_EQ(box.TabIndex(), 1);
       // "System" is the platform's face at a size in pixels, not the desktop's font.
       EXPECT_EQ(box.Widget()->font().family(), QStringLiteral("DejaVu Sans"));
       EXPECT_EQ(box.Widget()->font().pixelSize(), 12);
       EXPECT_FALSE(box.Widget()->font().bold());
       EXPECT_TRUE(box.Widget()->isVisible());
     }},
    {"CheckBoxDisabledInItsGroup",
     [](Host& host) -> Ref<RectControl> {
       // The group is registered first so that the check box's InitialParent finds it.
       host.Make<GroupBox>("GroupBox1", Bytes(kGroupBox1));
       return host.Make<CheckBox>("CheckBox2", Bytes(kCheckBox2));
     },
     [](Host& host, RectControl& control) {
       auto& box = dynamic_cast<CheckBox&>(control);
       EXPECT_EQ(box.Caption(), "Traiter les colonnes de type Date");
       EXPECT_FALSE(box.Enabled());
       EXPECT_FALSE(box.Widget()->isEnabled());  // shown greyed
       EXPECT_FALSE(box.Value());
       EXPECT_EQ(box.State(), 0);
       // An empty HelpTag leaves the widget with no tooltip.
       EXPECT_EQ(box.HelpTag(), "");
       EXPECT_TRUE(box.Widget()->toolTip().isEmpty());
       EXPECT_EQ(box.TabPanelIndex(), 0);
       EXPECT_EQ(box.TabIndex(), 3);
       EXPECT_EQ(box.InitialParent(), "GroupBox1");
       // The container that Container() reports is the GroupBox control itself, not only its
       // widget.
       EXPECT_EQ(box.Container().get(), host.Get<GroupBox>("GroupBox1").get());
     }},
    {"CheckBoxValueIsOneByte", Made<CheckBox>("Recursif", Bytes(kCheckedBox)),
     [](Host&, RectControl& control) {
       auto& box = dynamic_cast<CheckBox&>(control);
       // A Value of true makes the State 1 and the Qt box checked.
       EXPECT_TRUE(box.Value());
       EXPECT_EQ(box.State(), 1);
       EXPECT_TRUE(static_cast<QCheckBox*>(box.Widget())->isChecked());
       EXPECT_EQ(static_cast<QCheckBox*>(box.Widget())->text(), QStringLiteral("Récursif"));
       EXPECT_TRUE(box.Widget()->font().bold());
     }},
    {"CheckBoxIndeterminate", Made<CheckBox>("Box", Bytes(kIndeterminateBox)),
     [](Host&, RectControl& control) {
       auto& box = dynamic_cast<CheckBox&>(control);
       // With State 2 the Qt box is partially checked, and Value reads false.
       EXPECT_EQ(box.State(), 2);
       EXPECT_FALSE(box.Value());
       EXPECT_EQ(static_cast<QCheckBox*>(box.Widget())->checkState(), Qt::PartiallyChecked);
       // Traced through the clicks: 2 becomes 1, then 0, then 1, so three clicks end on State 1.
       static_cast<QCheckBox*>(box.Widget())->click();  // a click checks it
       EXPECT_EQ(box.State(), 1);
       static_cast<QCheckBox*>(box.Widget())->click();
       static_cast<QCheckBox*>(box.Widget())->click();
       EXPECT_EQ(box.State(), 1) << "clicks never make it indeterminate again";
     }},
    {"PushButtonDefault", Made<PushButton>("BtnDemarrer", Bytes(kBtnDemarrer)),
     [](Host&, RectControl& control) {
       auto& button = dynamic_cast<PushButton&>(control);
       EXPECT_EQ(button.Caption(), "Démarrer");
       EXPECT_TRUE(button.Default());
       EXPECT_FALSE(button.Cancel());
       EXPECT_TRUE(static_cast<QPushButton*>(button.Widget())->isDefault());
       EXPECT_EQ(button.Widget()->geometry(), QRect(452, 210, 124, 20));
       EXPECT_TRUE(button.Widget()->font().italic());
     }},
    {"LabelBlackAndOpaque", Made<Label>("NomDossier", Bytes(kNomDossier)),
     [](Host&, RectControl& control) {
       auto& label = dynamic_cast<Label&>(control);
       EXPECT_EQ(label.Text(), "Nom du dossier");
       // Text() reads the stored value at once, while the QLabel's text is checked only after the
       // loop has run, to give the widget time to be updated.
       RunEventLoop();
       EXPECT_EQ(LabelText(Ref<Label>(&label)), QStringLiteral("Nom du dossier"));
       // Transparent false makes the label fill its background, which the painting test sees as
       // the window's colour.
       EXPECT_TRUE(label.Widget()->autoFillBackground());
       EXPECT_EQ(label.Widget()->palette().color(QPalette::WindowText), QColor(Qt::black));
       EXPECT_TRUE(static_cast<QLabel*>(label.Widget())->alignment() & Qt::AlignLeft);
       EXPECT_FALSE(static_cast<QLabel*>(label.Widget())->wordWrap());
       // Selectable false means no interaction with the text by mouse or keyboard.
       EXPECT_EQ(static_cast<QLabel*>(label.Widget())->textInteractionFlags(), Qt::NoTextInteraction);
     }},
    {"LabelWhiteAndTransparent", Made<Label>("NomDossier1", Bytes(kNomDossier1)),
     [](Host&, RectControl& control) {
       // Transparent true stops the label filling its background, so whatever lies under it shows
       // through.
       EXPECT_FALSE(control.Widget()->autoFillBackground());
       EXPECT_EQ(control.Widget()->palette().color(QPalette::WindowText), QColor(Qt::white));
     }},
    {"LabelMultilineRightAlignedHidden", Made<Label>("Label", Bytes(kWrappedLabel)),
     [](Host&, RectControl& control) {
       auto* label = static_cast<QLabel*>(control.Widget());
       EXPECT_TRUE(dynamic_cast<Label&>(control).MultiLine());
       EXPECT_TRUE(label->wordWrap());
       EXPECT_TRUE(label->alignment() & Qt::AlignRight);
       EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
       EXPECT_EQ(label->toolTip(), QStringLiteral("Aide"));
       EXPECT_TRUE(label->font().underline());
       // Visible false keeps the widget hidden even though its window is shown.
       EXPECT_FALSE(control.Visible());
       EXPECT_FALSE(label->isVisible());
     }},
    {"LabelCentred", Made<Label>("Label", Bytes(kCentredLabel)),
     [](Host&, RectControl& control) {
       EXPECT_TRUE(static_cast<QLabel*>(control.Widget())->alignment() & Qt::AlignHCenter);
     }},
    {"ProgressBarBusy", Made<ProgressBar>("ProgressBar1", Bytes(kProgressBar1)),
     [](Host&, RectControl& control) {
       // The range and geometry are read from the Qt widget, and Maximum from the control.
       auto* bar = static_cast<QProgressBar*>(control.Widget());
       EXPECT_EQ(bar->minimum(), 0);
       EXPECT_EQ(bar->maximum(), 0);  // Qt's busy bar
       EXPECT_EQ(dynamic_cast<ProgressBar&>(control).Maximum(), 0);
       EXPECT_EQ(bar->geometry(), QRect(192, 274, 217, 20));
     }},
    {"ProgressBarValueIsFourBytes", Made<ProgressBar>("Bar", Bytes(kCountingBar)),
     [](Host&, RectControl& control) {
       auto* bar = static_cast<QProgressBar*>(control.Widget());
       // The tooltip shows that HelpTag applies here too, although the list sets it after Value
       // and Maximum.
       EXPECT_EQ(bar->value(), 7);  // set before its Maximum
       EXPECT_EQ(bar->maximum(), 10);
       EXPECT_EQ(bar->toolTip(), QStringLiteral("sept"));
     }},
    {"LineCoversItsSegment", Made<Line>("Line1", Bytes(kLine1)),
     [](Host&, RectControl& control) {
       // The geometry comes from the segment, traced above: x 214, width 361, height 1.
       EXPECT_EQ(control.Widget()->geometry(), QRect(214, 351, 361, 1));
       EXPECT_EQ(control.Left(), 214);
       EXPECT_EQ(control.Width(), 100);  // stored, but it places nothing
       EXPECT_EQ(control.Height(), 50);
     }},
    {"ThickSlantedLine", Made<Line>("Line", Bytes(kThickSlantedLine)),
     [](Host&, RectControl& control) {
       // From (50, 30) to (10, 40), four thick: the box of the segment, widened to 4.
       EXPECT_EQ(control.Widget()->geometry(), QRect(9, 29, 44, 14));
     }},
    {"Rectangle", Made<Rectangle>("Rectangle1", Bytes(kRectangle1)),
     [](Host&, RectControl& control) {
       auto& rectangle = dynamic_cast<Rectangle&>(control);
       EXPECT_EQ(rectangle.FillColor(), kBlack);
       EXPECT_EQ(rectangle.BorderWidth(), 1);
       EXPECT_EQ(rectangle.TabIndex(), 15);
       EXPECT_EQ(rectangle.Widget()->geometry(), QRect(27, 325, 188, 187));
     }},
    {"TextArea",
     [](Host& h) -> Ref<RectControl> {
       // As the help window makes it: LineSpacing and TextUnit set by code, then the list.
       h._AddControl("TextArea1", RuntimeCheckCast<Control>(h.__New(TextArea::GetClass())));
       const Ref<TextArea> area = h.Get<TextArea>("TextArea1");
       area->Constructor();
       area->AttachToWindow(h, h.Content());
       // Both values are set by code because a property list may not carry TextUnit.
       area->SetLineSpacing(1.5);
       area->SetTextUnit(3);
       RuntimeMassPropertySetter(area, Bytes(kTextArea1));
       return area;
     },
     [](Host&, RectControl& control) {
       auto& area = dynamic_cast<TextArea&>(control);
       EXPECT_EQ(area.LineSpacing(), 1.5);
       EXPECT_EQ(area.TextUnit(), 3);
       auto* edit = static_cast<QTextEdit*>(area.Widget());
       // Text() gives back the carriage returns exactly as they were set.
       EXPECT_EQ(area.Text(), "Aide : un\r\rdeux \r - trois");
       EXPECT_EQ(edit->toPlainText(), QStringLiteral("Aide : un\n\ndeux \n - trois"));
       // The three carriage returns split the text into four blocks: "Aide : un", an empty one,
       // "deux " and " - trois".
       EXPECT_EQ(edit->document()->blockCount(), 4);
       EXPECT_TRUE(edit->isReadOnly());
       // Multiline true wraps lines at the widget's width.
       EXPECT_EQ(edit->lineWrapMode(), QTextEdit::WidgetWidth);
       // ScrollbarVertical true keeps the vertical bar always shown; ScrollbarHorizontal false
       // never shows the horizontal one.
       EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
       EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
       EXPECT_NE(edit->frameShape(), QFrame::NoFrame);
       // AcceptTabs false makes Tab move the focus instead of inserting a tab character.
       EXPECT_TRUE(edit->tabChangesFocus());
       EXPECT_TRUE(area.Styled());
       EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
       EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
       EXPECT_EQ(edit->geometry(), QRect(20, 20, 560, 360));
     }},
};

class PropertyLists : public HostTest, public testing::WithParamInterface<ListCase> {};

// The control is captured by reference from inside the build callback, so it is set once Open has
// returned.
TEST_P(PropertyLists, ValuesLandInTheWidgets) {
  Ref<RectControl> control;
  Open(596, 532, [&](Host& h) { control = GetParam().make(h); });
  ASSERT_NE(control, nullptr);
  GetParam().check(*host, *control);
}

// The generated test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Classes, PropertyLists, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// A list that does not fit its object fails with a RuntimeException that says why; what it
// set before stays set.
TEST(PropertyListErrors, AreRuntimeExceptionsThatNameTheFault) {
  // Each case gives the class, a list built by hand from raw bytes, and a fragment the exception's
  // message must contain.
  struct Case {
    const char* name;
    ClassRecord* record;
    std::string list;
    const char* says;
  };
  // The pieces contain NUL bytes, so each one is built with an explicit length; a plain literal
  // would stop at the first zero.
  const std::string valueAsInteger = std::string("Name \0\0\0\x01x", 10) + std::string("Value \0\0\0\x01", 10) +
                                     std::string("Caption \0\0\0\x01y", 13);
  // Every list starts with a Name entry that sets "x", so after the failure the test can check
  // that entries applied earlier were kept.
  const std::vector<Case> cases = {
      {"CaptionOfAProgressBar", ProgressBar::GetClass(),
       std::string("Name \0\0\0\x01x", 10) + std::string("Caption \0\0\0\x01y", 13), "Caption"},
      {"ValueOfALabel", Label::GetClass(), std::string("Name \0\0\0\x01x", 10) + std::string("Value \x01", 7),
       "Value"},
      {"CheckBoxValueWrittenAsAnInteger", CheckBox::GetClass(), valueAsInteger, "no property"},
      {"TextUnitInAList", TextArea::GetClass(),
       std::string("Name \0\0\0\x01x", 10) + std::string("TextUnit \0\0\0\0", 13), "lists do not hold"},
      {"TextCutShort", Label::GetClass(), std::string("Name \0\0\0\x01x", 10) + std::string("Text \0\0\0\x09" "D", 10),
       "cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The object belongs to no window, so property lists apply to it without one.
    const Ref<Control> control = RuntimeCheckCast<Control>(RuntimeNewObject(c.record));
    try {
      RuntimeMassPropertySetter(control, c.list);
      ADD_FAILURE() << "no exception";
    } catch (const RuntimeException& error) {
      EXPECT_NE(error.Message().find(c.says), std::string::npos) << error.Message();
    }
    // An entry that fails does not undo the entries before it.
    EXPECT_EQ(control->Name(), "x");
  }
}

// ---- The main window's layout: containers, painting, keys ---------------------------------

// The options group with two of its boxes, the buttons, and the first row of the progress
// panel, as the main window's lists build them.
class MainLayout : public HostTest {
 protected:
  // GroupBox1 comes before CheckBox2, and Rectangle1 before NomDossier2, because each
  // InitialParent must already be registered. Line9 is made after Rectangle1, and Qt draws later
  // sibling widgets on top, so the white line shows over the black fill.
  void SetUp() override {
    Open(596, 532, [](Host& h) {
      h.Make<GroupBox>("GroupBox1", Bytes(kGroupBox1));
      h.Make<CheckBox>("CheckBox2", Bytes(kCheckBox2));
      h.Make<PushButton>("BtnQuitter", Bytes(kBtnQuitter));
      h.Make<ProgressBar>("ProgressBar1", Bytes(kProgressBar1));
      h.Make<Line>("Line1", Bytes(kLine1));
      h.Make<Rectangle>("Rectangle1", Bytes(kRectangle1));
      // NomDossier2 lands inside Rectangle1 through its InitialParent, at (8, 1) within the
      // rectangle.
      h.Make<Label>("NomDossier2", Bytes(kNomDossier2));
      h.Make<Line>("Line9", Bytes(kLine9));
      h.Make<Label>("NomDossier", Bytes(kNomDossier));
      h.Make<Label>("NomDossier1", Bytes(kNomDossier1));
      h.Make<PushButton>("BtnDemarrer", Bytes(kBtnDemarrer));
    });
  }
};

// The group sits at (20, 20), so the check box at window position (29, 104) ends up at (9, 84)
// inside it, while Left and Top keep reporting window coordinates.
TEST_F(MainLayout, ContainedControlsKeepWindowCoordinates) {
  const Ref<CheckBox> box = host->Get<CheckBox>("CheckBox2");
  const Ref<GroupBox> group = host->Get<GroupBox>("GroupBox1");
  EXPECT_EQ(box->Widget()->parentWidget(), group->Widget());
  EXPECT_EQ(box->Widget()->pos(), QPoint(9, 84));  // relative to the group box
  EXPECT_EQ(host->InWindow(box), QPoint(29, 104));
  EXPECT_EQ(box->Left(), 29);
  EXPECT_EQ(box->Top(), 104);
  EXPECT_TRUE(box->Widget()->isVisible());

  // The caption twins stand at the same place, one on the window, one inside the rectangle.
  const Ref<Label> inside = host->Get<Label>("NomDossier2");
  const Ref<Label> outside = host->Get<Label>("NomDossier1");
  EXPECT_EQ(inside->Widget()->parentWidget(), host->Get<Rectangle>("Rectangle1")->Widget());
  EXPECT_EQ(outside->Widget()->parentWidget(), host->Content());
  EXPECT_EQ(host->InWindow(inside), host->InWindow(outside));
  EXPECT_EQ(host->InWindow(inside), QPoint(35, 326));
  EXPECT_EQ(inside->Widget()->size(), QSize(148, 20));

  // Set anew, a contained control's place is still given in window coordinates.
  box->SetTop(146);
  EXPECT_EQ(host->InWindow(box), QPoint(29, 146));
}

// The box keeps its offset of 9 inside the group, so moving the group to 50 brings the box to 59
// in window coordinates.
TEST_F(MainLayout, AContainerTakesWhatItContainsAlong) {
  const Ref<CheckBox> box = host->Get<CheckBox>("CheckBox2");
  host->Get<GroupBox>("GroupBox1")->SetLeft(50);
  EXPECT_EQ(box->Left(), 59);
  EXPECT_EQ(host->InWindow(box), QPoint(59, 104));
}

TEST_F(MainLayout, InitialParentNamesAControlOfTheSameWindow) {
  const Ref<Label> label = host->Get<Label>("NomDossier");
  // A name that no control of the window carries is rejected, with the name in the message, and
  // leaves the label where it was.
  try {
    label->SetInitialParent("Nulle part");
    ADD_FAILURE() << "no exception";
  } catch (const RuntimeException& error) {
    EXPECT_NE(error.Message().find("Nulle part"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(label->InitialParent(), "");
  EXPECT_EQ(label->Widget()->parentWidget(), host->Content());
  // Putting GroupBox1 inside CheckBox2, which it already contains, would make a cycle, so this too
  // is rejected.
  EXPECT_THROW(host->Get<GroupBox>("GroupBox1")->SetInitialParent("CheckBox2"), RuntimeException)
      << "a container inside what it contains";

  // Moved into a container and back, it stays where its window coordinates say.
  label->SetInitialParent("Rectangle1");
  EXPECT_EQ(label->Widget()->parentWidget(), host->Get<Rectangle>("Rectangle1")->Widget());
  EXPECT_EQ(host->InWindow(label), QPoint(222, 326));
  label->SetInitialParent("");
  EXPECT_EQ(label->Widget()->parentWidget(), host->Content());
  EXPECT_EQ(label->Container(), nullptr);
  EXPECT_EQ(host->InWindow(label), QPoint(222, 326));
}

// The InitialParent is set before the control has a window, so the name can only be resolved
// later, when the control is registered and attached.
TEST_F(HostTest, AnInitialParentSetBeforeRegistrationTakesEffectThen) {
  Open(300, 200, [](Host& h) {
    h.Make<GroupBox>("Group", Bytes(kGroupBox1));
    const Ref<CheckBox> box = RuntimeCheckCast<CheckBox>(h.__New(CheckBox::GetClass()));
    // The comma operator runs the two setters in order as one statement.
    box->SetLeft(40), box->SetTop(50);
    box->SetInitialParent("Group");
    h._AddControl("Box", box);
    box->AttachToWindow(h, h.Content());
  });
  const Ref<CheckBox> box = host->Get<CheckBox>("Box");
  EXPECT_EQ(box->Widget()->parentWidget(), host->Get<GroupBox>("Group")->Widget());
  EXPECT_EQ(host->InWindow(box), QPoint(40, 50));
}

TEST_F(MainLayout, LinesRectangleAndLabelsPaintWhereTheyShould) {
  // The content area is rendered without its frame, so the pixel coordinates are content
  // coordinates.
  const QImage image = host->Content()->grab().toImage();
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  // Line1 covers y 351 only, from x 214 to 574, so x 400 lies on it and the rows above and below
  // it do not.
  EXPECT_EQ(image.pixel(400, 351), black) << "Line1";
  EXPECT_NE(image.pixel(400, 352), black) << "Line1 is one thick";
  EXPECT_NE(image.pixel(400, 350), black);
  EXPECT_NE(image.pixel(580, 351), black) << "Line1 ends at 574";
  // x 100 lies on Line9 (24 to 212) and inside Rectangle1 (27 to 214), so white proves the line is
  // drawn over the fill.
  EXPECT_EQ(image.pixel(100, 351), white) << "Line9, white across the black rectangle";
  EXPECT_EQ(image.pixel(30, 420), black) << "Rectangle1's fill";
  // A transparent caption shows the rectangle through; the opaque value label shows the
  // window's colour where it has no text.
  EXPECT_EQ(image.pixel(180, 328), black) << "NomDossier2";
  // (425, 344) lies inside NomDossier, past its text, where the label's own background shows.
  const QColor windowColour = host->Get<Label>("NomDossier")->Widget()->palette().color(QPalette::Window);
  EXPECT_EQ(image.pixel(425, 344), windowColour.rgb()) << "NomDossier";
}

// On a screen scaled by any factor, each line of the panel shows as a rule about as thick as
// the factor says, where its row says: the black one on the window, the white one across the
// black rectangle.
TEST_F(MainLayout, LinesStayVisibleAtEveryScale) {
  // Each scale renders the content into an image whose device pixel ratio matches it, so one
  // logical pixel becomes scale physical pixels.
  QWidget* content = host->Content();
  for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}) {
    SCOPED_TRACE(scale);
    // The image's size in physical pixels is the content's size times the scale, rounded.
    QImage image((QSizeF(content->size()) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // The red fill lets pixels that nothing painted stand apart from both black and white.
    image.fill(Qt::red);
    content->render(&image);
    const struct {
      const char* name;
      int x;
      QRgb colour;
    } lines[] = {{"Line1", 400, qRgb(0, 0, 0)}, {"Line9", 100, qRgb(255, 255, 255)}};
    for (const auto& line : lines) {
      int rows = 0, first = -1;
      // The scan covers logical rows 340 to 361 at the line's column, counting matching rows and
      // remembering the first. At scale 1.5 that is physical rows 510 to 542, at x 600 for Line1.
      for (int y = int(340 * scale); y < int(362 * scale); ++y)
        if (image.pixel(int(line.x * scale), y) == line.colour) rows += 1, first = first < 0 ? y : first;
      EXPECT_GE(rows, int(scale)) << line.name << " vanished or thinned";
      // At scale 1.5 this allows 1 to 3 rows, and the first must be within one pixel of 526.5, so
      // row 526 or 527.
      EXPECT_LE(rows, int(std::ceil(scale)) + 1) << line.name;
      if (rows > 0) {
        EXPECT_LE(std::abs(first - 351 * scale), 1.0) << line.name << " out of its place";
      }
    }
  }
}

// ---- Events -------------------------------------------------------------------------------

// Stands for a window whose handler the buttons are bound to.
struct Target : Object {
  // Every button handed to the handler is recorded, so the tests can count presses and check which
  // button was pressed.
  std::vector<Ref<PushButton>> pressed;
  String failWith;
  static void OnAction(Target& self, const Ref<PushButton>& button) {
    self.pressed.push_back(button);
    // The press is recorded before the throw, so a failing handler still counts as pressed.
    if (!self.failWith.empty()) throw IOException(13, self.failWith);
  }
};
using ActionRoutines = HandlerRoutines<Target, PushButton>;

// The handler is bound to event 15, PushButton's Action. The delegate pairs the generic Invoke
// with Target::OnAction and holds a raw pointer to the target, which must outlive the binding.
void BindAction(const Ref<PushButton>& button, Target& target) {
  RuntimeAddEventHandler(button, 15, &ActionRoutines::Dispatch,
                         RuntimeCreateDelegate(CodeOf(&ActionRoutines::Invoke), CodeOf(&Target::OnAction), &target,
                                               "( PushButton )", 1));
}

class Buttons : public MainLayout {
 protected:
  // The window is made active and the loop run so that posted keys reach it; the key test asserts
  // this.
  void SetUp() override {
    MainLayout::SetUp();
    start = host->Get<PushButton>("BtnDemarrer");
    quit = host->Get<PushButton>("BtnQuitter");
    BindAction(start, startTarget);
    BindAction(quit, quitTarget);
    // Activation takes effect only once the event loop has run.
    host->QtWindow()->activateWindow();
    RunEventLoop();
  }
  // The pressed lists hold Refs to the buttons, and clearing them drops those Refs before the base
  // TearDown closes the window.
  void TearDown() override {
    startTarget.pressed.clear();
    quitTarget.pressed.clear();
    MainLayout::TearDown();
  }
  // A key goes where the window system sends it: to the widget that has the focus, else to
  // the window.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key is posted to the window, not sent to a widget, so each Key call needs a RunEventLoop
    // before its effect can be seen.
    fixtures::PostKey(host->QtWindow(), key, modifiers);
  }

  Ref<PushButton> start, quit;
  Target startTarget, quitTarget;
};

TEST_F(Buttons, AClickOrPushRaisesActionForTheBoundHandler) {
  // Push raises Action synchronously, so the count can be checked without running the loop.
  start->Push();
  ASSERT_EQ(startTarget.pressed.size(), 1u);
  EXPECT_EQ(startTarget.pressed[0], start);
  EXPECT_TRUE(quitTarget.pressed.empty());

  QWidget* widget = quit->Widget();
  // A posted click reaches the button only when the event loop runs, hence the RunEventLoop after
  // it.
  fixtures::PostClick(widget, QPointF(widget->width() / 2.0, widget->height() / 2.0));
  RunEventLoop();
  ASSERT_EQ(quitTarget.pressed.size(), 1u);
  EXPECT_EQ(quitTarget.pressed[0], quit);
  EXPECT_EQ(startTarget.pressed.size(), 1u);
}

TEST_F(Buttons, AnExceptionOfAHandlerIsReportedAndGoesNoFurther) {
  // While it exists, ScriptedInteraction collects the messages meant for the user, so the report
  // can be read back instead of being shown.
  ScriptedInteraction user;
  startTarget.failWith = "disque plein";
  // The handler's IOException is caught and reported, not passed on to the caller of Push.
  EXPECT_NO_THROW(start->Push());
  EXPECT_EQ(startTarget.pressed.size(), 1u);
  ASSERT_EQ(user.messages.size(), 1u);
  EXPECT_NE(user.messages[0].find("disque plein"), std::string::npos) << user.messages[0];
  start->Push();  // the button goes on working
  EXPECT_EQ(startTarget.pressed.size(), 2u);
}

// This button was made outside any window and no handler is bound to it.
TEST(ButtonEvents, AnUnboundButtonRaisesNothing) {
  const Ref<PushButton> loose = RuntimeCheckCast<PushButton>(RuntimeNewObject(PushButton::GetClass()));
  EXPECT_NO_THROW(loose->Push());
  // RaiseEvent reports false when no handler took the event.
  EXPECT_FALSE(loose->RaiseEvent("Action"));
}

// An error of the platform's own code between Qt and a handler is told as a handler's is, and
// never reaches Qt: a click on a button whose class has no Action event, a menu item whose
// own Action fails with something that is no C++ error at all.
TEST(QtCallbacks, AnErrorOutsideAHandlerIsToldAndGoesNoFurther) {
  ScriptedInteraction user;
  const Ref<PushButton> button = RuntimeCheckCast<PushButton>(RuntimeNewObject(PushButton::GetClass()));
  // Giving the button Label's record makes the Action lookup fail during Qt's click callback, the
  // same way RuntimeEventNumber throws for Label.
  button->SetRecord(Label::GetClass());
  EXPECT_NO_THROW(static_cast<QPushButton*>(button->Widget())->click());

  using ActionImplementation = void (*)(MenuItem&);
  // An int is thrown, not any C++ exception class, so the report can only call it an unknown
  // error.
  const ActionImplementation failing = [](MenuItem&) { throw 42; };
  // The record is static, so it is built once and reused if the test runs again in the same
  // process.
  static ClassRecord* const failingItem = BuildClassRecord(
      {.name = "FailingItem", .parent = MenuItem::GetClass(), .implementations = {{"Action", CodeOf(failing)}}});
  const Ref<MenuItem> bar = RuntimeCheckCast<MenuItem>(RuntimeNewObject(MenuBar::GetClass()));
  const Ref<MenuItem> menu = RuntimeCheckCast<MenuItem>(RuntimeNewObject(MenuItem::GetClass()));
  const Ref<MenuItem> item = RuntimeCheckCast<MenuItem>(RuntimeNewObject(failingItem));
  item->SetName("Failing");
  item->SetText("Échoue");
  item->SetAutoEnable(true);
  menu->SetText("Menu");
  // The item is appended to the menu and the menu to the bar, before the bar is installed in a Qt
  // main window.
  MenuItemOperations::Append(*menu, item);
  MenuItemOperations::Append(*bar, menu);
  QMainWindow window;
  InstallMenuBar(&window, RuntimeCheckCast<MenuBar>(bar));
  // The item's Name becomes the QAction's object name, which is how the test finds it.
  QAction* action = window.menuWidget()->findChild<QAction*>("Failing");
  ASSERT_NE(action, nullptr);
  EXPECT_NO_THROW(action->trigger());

  // The messages must arrive in this order: the click's report first, then the menu action's.
  EXPECT_EQ(user.messages, (std::vector<std::string>{"Une erreur inattendue s'est produite : no event Action in class Label",
                                                     "Une erreur inattendue s'est produite : erreur inconnue"}));
}

// Return and Space press the button that has the focus, default or not; Return and Enter
// press the default button where no button has the focus. Esc presses no button: a main
// window is no dialog, and its cancel button is pressed as the other buttons are.
TEST_F(Buttons, ReturnPressesTheFocusedButtonElseTheDefaultOneAndEscNone) {
  // Keys are posted to the active window, so the test cannot go on if another window is active.
  ASSERT_EQ(QApplication::activeWindow(), host->QtWindow());
  quit->Widget()->setFocus();
  // With Quit focused, Return and Space each press Quit even though Start is the default button,
  // which makes 2 presses.
  Key(Qt::Key_Return);
  RunEventLoop();
  Key(Qt::Key_Space);
  RunEventLoop();
  EXPECT_EQ(quitTarget.pressed.size(), 2u);
  EXPECT_TRUE(startTarget.pressed.empty());

  start->Widget()->setFocus();
  Key(Qt::Key_Return);
  RunEventLoop();
  EXPECT_EQ(startTarget.pressed.size(), 1u);

  // With no focus, Return and keypad Enter both press the default Start, raising its count from 1
  // to 3.
  start->Widget()->clearFocus();
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  Key(Qt::Key_Return);
  RunEventLoop();
  Key(Qt::Key_Enter, Qt::KeypadModifier);
  RunEventLoop();
  EXPECT_EQ(startTarget.pressed.size(), 3u);
  EXPECT_EQ(quitTarget.pressed.size(), 2u);

  // A null entry leaves the focus as it is, which is nowhere after the clearFocus above; Esc is
  // then tried with Quit and with Start focused too.
  for (QWidget* focus : {static_cast<QWidget*>(nullptr), quit->Widget(), start->Widget()}) {
    if (focus) focus->setFocus();
    Key(Qt::Key_Escape);
    RunEventLoop();
  }
  EXPECT_EQ(quitTarget.pressed.size(), 2u) << "Esc pressed the cancel button";
  EXPECT_EQ(startTarget.pressed.size(), 3u);

  // A disabled default button, as during a run, is not pressed; nor one that is no longer default.
  start->Widget()->clearFocus();
  // While disabled, the default button ignores Return; once enabled but no longer default, it
  // ignores Return as well, so the count stays at 3.
  start->SetEnabled(false);
  Key(Qt::Key_Return);
  RunEventLoop();
  start->SetEnabled(true);
  start->SetDefault(false);
  Key(Qt::Key_Return);
  RunEventLoop();
  EXPECT_EQ(startTarget.pressed.size(), 3u);
}

TEST_F(Buttons, DuringARunEscIsTheStopKeyAndStillPressesNothing) {
  // The scope returned by SetInteraction restores the earlier interaction when it ends.
  const SeamScope realStopKey = SetInteraction(nullptr);
  ManualTicks ticks;
  // Escape presses left over from earlier are drained, so the next check sees only this test's
  // press.
  while (TakeEscapePress()) {
  }
  Key(Qt::Key_Escape);
  // An Esc delivered while ManualTicks lets the loop run is recorded as a stop, and
  // TakeEscapePress hands it over once.
  ticks.LetTheEventLoopRun();
  EXPECT_TRUE(TakeEscapePress());
  EXPECT_TRUE(quitTarget.pressed.empty());

  // An Esc delivered through RunEventLoop records no stop.
  Key(Qt::Key_Escape);  // after the run, no stop and no button
  RunEventLoop();
  EXPECT_FALSE(TakeEscapePress());
  EXPECT_TRUE(quitTarget.pressed.empty());
}

// A button disabled while it has the focus, or by a handler of its own Action (the Start
// button during a run, however it was pressed), takes the focus when it is enabled again.
TEST_F(Buttons, AButtonDisabledWithTheFocusOrByItsOwnActionTakesTheFocusWhenEnabled) {
  // A button disabled while it has the focus loses it, and takes it back when enabled again.
  start->Widget()->setFocus();
  start->SetEnabled(false);
  EXPECT_NE(QApplication::focusWidget(), start->Widget());
  start->SetEnabled(true);
  EXPECT_EQ(QApplication::focusWidget(), start->Widget());

  // Start did not have the focus here, so disabling and enabling it leaves the focus on Quit.
  quit->Widget()->setFocus();  // disabled and enabled by others, without the focus: it stays put
  start->SetEnabled(false);
  start->SetEnabled(true);
  EXPECT_EQ(QApplication::focusWidget(), quit->Widget());

  // This handler disables the very button whose Action it handles, as the Start button does during
  // a run.
  struct Task : Object {
    static void Run(Task&, const Ref<PushButton>& button) { button->SetEnabled(false); }
  } task;
  using Routines = HandlerRoutines<Task, PushButton>;
  RuntimeAddEventHandler(start, 15, &Routines::Dispatch,
                         RuntimeCreateDelegate(CodeOf(&Routines::Invoke), CodeOf(&Task::Run), &task, "( PushButton )", 1));
  // Push is called while Quit keeps the focus. Start disables itself, yet on being enabled it
  // takes the focus, because its own Action disabled it.
  start->Push();  // as Return pressed elsewhere does
  EXPECT_EQ(QApplication::focusWidget(), quit->Widget());
  start->SetEnabled(true);
  EXPECT_EQ(QApplication::focusWidget(), start->Widget());
}

// The default button is outlined; the focused button shows a dotted frame inside and keeps
// its outline: the two never look alike.
TEST_F(Buttons, TheFocusedButtonAndTheDefaultButtonLookDifferent) {
  // The focus is cleared first so that the plain grabs show neither button focused, while Start
  // keeps its default outline.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  const QImage plainQuit = quit->Widget()->grab().toImage();
  const QImage defaultStart = start->Widget()->grab().toImage();
  quit->Widget()->setFocus();
  RunEventLoop();
  ASSERT_TRUE(quit->Widget()->hasFocus());
  const QImage focusedQuit = quit->Widget()->grab().toImage();

  // The middle row is taken from the plain grab and used to sample all three images.
  const int middle = plainQuit.height() / 2;
  // The outline: the left edge, half way down.
  auto edge = [&](const QImage& image) {
    // The edge helper returns the first of the three leftmost pixels darker than 200 in HSV value,
    // or the leftmost pixel if none is.
    for (int x = 0; x < 3; ++x)
      if (QColor(image.pixel(x, middle)).value() < 200) return image.pixel(x, middle);
    return image.pixel(0, middle);
  };
  EXPECT_EQ(edge(focusedQuit), edge(plainQuit)) << "the focus changed the outline";
  EXPECT_NE(edge(defaultStart), edge(plainQuit)) << "the default button is not outlined";
  // The dotted frame: dark dots along a row inside the top edge that the plain button has not.
  int dots = 0;
  // Columns are counted on row 3, four pixels in from each side, where the focused grab is darker
  // than the plain one by more than 60.
  for (int x = 4; x < plainQuit.width() - 4; ++x)
    if (QColor(focusedQuit.pixel(x, 3)).value() + 60 < QColor(plainQuit.pixel(x, 3)).value()) ++dots;
  // For Quit, 80 wide, the dots must number more than 20 and fewer than 72.
  EXPECT_GT(dots, plainQuit.width() / 4);
  EXPECT_LT(dots, plainQuit.width() - 8) << "a frame of dots, not a line";
}

// ---- Locks --------------------------------------------------------------------------------

constexpr auto kLockedAll = pl::Compile([] {
  // Inside a 600 by 400 window, this area keeps 20 pixels to every edge.
  return std::array{pl::Integer("Left", 20), pl::Integer("Top", 20), pl::Integer("Width", 560),
                    pl::Integer("Height", 360), pl::Boolean("LockLeft", true), pl::Boolean("LockTop", true),
                    pl::Boolean("LockRight", true), pl::Boolean("LockBottom", true)};
});
constexpr auto kLockedTopLeft = pl::Compile([] {
  return std::array{pl::Integer("Left", 10), pl::Integer("Top", 10), pl::Integer("Width", 50),
                    pl::Integer("Height", 20), pl::Boolean("LockLeft", true), pl::Boolean("LockTop", true),
                    pl::Boolean("LockRight", false), pl::Boolean("LockBottom", false)};
});
constexpr auto kLockedBottomRight = pl::Compile([] {
  return std::array{pl::Integer("Left", 500), pl::Integer("Top", 360), pl::Integer("Width", 80),
                    pl::Integer("Height", 20), pl::Boolean("LockLeft", false), pl::Boolean("LockTop", false),
                    pl::Boolean("LockRight", true), pl::Boolean("LockBottom", true)};
});

// Locked edges keep their distance to the window's edges from the built window on, whatever
// the order in which the window got its size and its controls.
TEST_F(HostTest, LockedEdgesKeepTheirDistanceToTheWindowsEdges) {
  // The window is shrunk to 100 by 100 before its controls are made, so the test shows that
  // distances are measured from the finished 600 by 400 window.
  Open(600, 400, [](Host& h) {
    h.SetWidth(100), h.SetHeight(100);
    h.Make<TextArea>("TextArea1", Bytes(kLockedAll));
    h.Make<PushButton>("Still", Bytes(kLockedTopLeft));
    h.Make<PushButton>("Corner", Bytes(kLockedBottomRight));
    // Corner, at 500, 360 and 80 by 20, keeps 20 pixels to the right edge and 20 to the bottom.
    h.SetWidth(600), h.SetHeight(400);  // the window's size comes after its controls
  });
  const Ref<TextArea> area = host->Get<TextArea>("TextArea1");
  const Ref<PushButton> still = host->Get<PushButton>("Still");
  const Ref<PushButton> corner = host->Get<PushButton>("Corner");
  EXPECT_EQ(area->Widget()->geometry(), QRect(20, 20, 560, 360));

  // Growing by 200 by 100 widens the area to 760 by 460. Corner moves to 800 − 20 − 80 = 700 and
  // 500 − 20 − 20 = 460, while Still stays put.
  host->SetWidth(800), host->SetHeight(500);
  EXPECT_EQ(area->Widget()->geometry(), QRect(20, 20, 760, 460));
  EXPECT_EQ(area->Width(), 760);
  EXPECT_EQ(still->Widget()->geometry(), QRect(10, 10, 50, 20));
  EXPECT_EQ(corner->Widget()->geometry(), QRect(700, 460, 80, 20));

  // As the user resizes the window by its frame.
  host->QtWindow()->resize(500, 300 + (host->QtWindow()->height() - host->Content()->height()));
  RunEventLoop();
  ASSERT_EQ(host->Content()->size(), QSize(500, 300));
  EXPECT_EQ(area->Widget()->geometry(), QRect(20, 20, 460, 260));
  EXPECT_EQ(corner->Widget()->geometry(), QRect(400, 260, 80, 20));
}

// ---- Text area ----------------------------------------------------------------------------

TEST(TextAreaText, IsGivenBackAsSetAndShownLineByLine) {
  // The area is made without a window, so only the text is checked, not any layout.
  const Ref<TextArea> area = New<TextArea>();
  auto* edit = static_cast<QTextEdit*>(area->Widget());
  struct Case {
    String text;
    QString shown;
  };
  // A lone carriage return and a CR LF pair each show as one line break, and a lone line feed
  // stays one; Text() gives back the original string in every case.
  for (const Case& c : {Case{"", ""}, Case{"une ligne", "une ligne"}, Case{"a\r\rb\r", "a\n\nb\n"},
                        Case{"fin \r - é", "fin \n - é"}, Case{"crlf\r\nlf\n", "crlf\nlf\n"}}) {
    area->SetText(c.text);
    EXPECT_EQ(area->Text(), c.text);
    EXPECT_EQ(edit->toPlainText(), c.shown) << c.text;
  }
}

}  // namespace
