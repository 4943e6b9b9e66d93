// The UI loop, notifications, threads, windows (creation, modal loops),
// control timers and the deferred release of removed controls.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kit/Container.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/Window.h"
#include "kit/testing/UiDriver.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using kit::CControlUI;
using kit::CPaintManagerUI;
using base::CWideString;
using kit::CWindowWnd;
using kit::TEventUI;
using kit::TNotifyUI;
using kit::UiEvent;
using kit::UiLoop;
using kit::testing::ModalAnswers;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;

// Numbers from here up are taken by SkinWindow::OnWindowMessage itself, so tests can post this one
// and the next, kProgramMessage + 1, and tell them apart in the record.
constexpr uint32_t kProgramMessage = 1001;

// Puts the kit back into its start-up state so no test sees another's leftovers.
void ResetKit() {
  // Several tests that loop over cases call this again at the start of each round, because SetUp
  // runs once per test and not once per round.
  testsupport::ResetKitScreen(CWideString::FromUtf8(KIT_TEST_FIXTURES "/windows/"));
  testsupport::ResetLanguage();
  kit::SetKitMessageSink(nullptr);
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetKit(); }
  void TearDown() override {
    // Nothing queued by this test may run against objects of the next one.
    UiLoop::Instance().Rebind();
  }
};

// A listener that hands every notification to a function.
class FnListener : public kit::INotifyUI {
 public:
  explicit FnListener(std::function<void(TNotifyUI&)> fn) : fn_(std::move(fn)) {}
  void OnNotify(TNotifyUI& msg) override { fn_(msg); }

 private:
  std::function<void(TNotifyUI&)> fn_;
};

// A button that writes its name into a list when it is freed.
class TrackedButton : public kit::CButtonUI {
 public:
  explicit TrackedButton(std::vector<std::string>* freed) : freed_(freed) {}
  ~TrackedButton() override {
    // The name can still be read here because the base class parts are destroyed after this body
    // has run. The list is null for windows made without one; otherwise it must outlive the
    // button, so tests declare it before the tree or window.
    if (freed_ != nullptr) freed_->push_back(GetName().ToUtf8());
  }

 private:
  std::vector<std::string>* freed_;
};

// Makes a TrackedButton for the tag of that name, in whatever letter case the skin writes it, and
// returns null for other tags. Every button made here shares the one list, so the list shows the
// order in which they were freed.
class TrackingCallback : public kit::IDialogBuilderCallback {
 public:
  explicit TrackingCallback(std::vector<std::string>* freed) : freed_(freed) {}
  CControlUI* CreateCustomControl(const CWideString& tag) override {
    if (tag.EqualsNoCase(u"TrackedButton")) return new TrackedButton(freed_);
    return nullptr;
  }

 private:
  std::vector<std::string>* freed_;
};

// The window-less screen built from a whole inline skin.
struct Tree : testsupport::Screen {
  explicit Tree(const char16_t* xml, kit::IDialogBuilderCallback* callback = nullptr) : Screen(xml, callback) {}
  // Another name for the driver that the base class holds as `d`. It is a reference, so both names
  // reach the same driver.
  UiDriver& driver = d;
};

// A skin window whose class and layout are chosen by the test.
class SkinWindow : public kit::WindowImplBase {
 public:
  SkinWindow(CWideString className, CWideString skin, std::vector<std::string>* freed = nullptr)
      : className_(std::move(className)), skin_(std::move(skin)), freed_(freed) {}
  ~SkinWindow() override {
    // A window still live when its test leaves the scope is destroyed here. In a base class
    // destructor, virtual calls would no longer reach the overrides of this class.
    if (IsWindow()) DestroyWindow();
  }

  CWideString GetWindowClassName() const override { return className_; }
  // Gives a real window the same tracked buttons that TrackingCallback gives a window-less tree.
  // Without a list from the constructor the buttons are still created but record nothing.
  CControlUI* CreateCustomControl(const CWideString& tag) override {
    if (tag.EqualsNoCase(u"TrackedButton")) return new TrackedButton(freed_);
    return nullptr;
  }
  // The base handler is not called, so while no function is set the notifications that reach this
  // override are dropped. Tests change `onNotify` while the window lives.
  void OnNotify(TNotifyUI& msg) override {
    if (onNotify) onNotify(msg);
  }

  std::function<void(TNotifyUI&)> onNotify;
  int readyCalls = 0;
  // This and the next flag are read inside OnWindowReady and kept, because after Create has
  // returned a test could no longer tell what was true at that moment.
  bool controlsBuiltWhenReady = false;
  bool windowLiveWhenReady = false;
  std::vector<std::pair<uint32_t, kit::WPARAM>> messages;  // program messages and WM_TIMER
  // Runs parallel to `messages`: entry i is the thread on which message i was handled.
  std::vector<std::thread::id> messageThreads;
  std::function<void(uint32_t, kit::WPARAM)> onMessage;

 protected:
  CWideString GetSkinFileName() const override { return skin_; }
  void OnWindowReady() override {
    ++readyCalls;
    // One of the two names is enough, so the check fits a skin with a "root" control as well as
    // one with an "ok" button.
    controlsBuiltWhenReady = paintManager_.FindControlByName(u"root") != nullptr ||
                             paintManager_.FindControlByName(u"ok") != nullptr;
    windowLiveWhenReady = IsWindow();
  }
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override {
    // WM_TIMER is tested separately so that window timers are recorded whatever their number is.
    // Messages taken here answer 0 and never reach the base class; the rest go on to it
    // unrecorded.
    if (msg >= kProgramMessage || msg == kit::WM_TIMER) {
      messages.emplace_back(msg, wParam);
      messageThreads.push_back(std::this_thread::get_id());
      // Called after the message is stored, so the function already finds it at the end of
      // `messages`.
      if (onMessage) onMessage(msg, wParam);
      return 0;
    }
    return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
  }

 private:
  CWideString className_;
  CWideString skin_;
  std::vector<std::string>* freed_;
};

constexpr char16_t kMainSkin[] = u"XML\\main_frame.xml";
constexpr char16_t kDialogSkin[] = u"XML\\dialog.xml";

// A dialog that closes with 1 on "ok" and with 2 on "cancel".
class Dialog : public SkinWindow {
 public:
  Dialog() : SkinWindow(u"KelvorinDialog", kDialogSkin) {
    // The handler is put into `onNotify` instead of overriding OnNotify, so a test can copy it,
    // set its own function and call the copy from there. The value given to Close is what RunModal
    // returns.
    onNotify = [this](TNotifyUI& msg) {
      // Program notifications may come without a sender, so the pointer is tested before the name
      // is read.
      if (msg.type != kit::notify::kClick || msg.sender == nullptr) return;
      if (msg.sender->GetName() == u"ok") Close(1);
      if (msg.sender->GetName() == u"cancel") Close(2);
    };
  }
};

// ---- Notifications ----

using Notifications = KitTest;

TEST_F(Notifications, SyncSendRunsEveryListenerInOrderBeforeReturning) {
  Tree tree(u"<Window size='200,100'><VerticalLayout><Button name='apply'/></VerticalLayout></Window>");
  std::vector<std::string> log;
  std::vector<std::thread::id> threads;
  auto logAs = [&](const std::string& who) {
    return [&log, &threads, who](TNotifyUI& m) {
      log.push_back(who + ":" + m.type.ToUtf8());
      threads.push_back(std::this_thread::get_id());
    };
  };
  FnListener first(logAs("first"));
  FnListener second(logAs("second"));
  FnListener third(logAs("third"));
  // The order of adding differs from the order of the names, so the expected log proves that
  // listeners run as they were added and not in the order they were created.
  tree.pm.AddNotifyListener(&second);
  tree.pm.AddNotifyListener(&first);
  tree.pm.AddNotifyListener(&third);
  tree.pm.AddNotifyListener(&first);  // a second registration adds nothing

  tree.pm.SendNotification(tree.driver.Find(u"apply"), u"profilechanged", 3, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"second:profilechanged", "first:profilechanged", "third:profilechanged"}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());

  // A user click is sent the same way: all listeners have it when Click returns.
  log.clear();
  ASSERT_TRUE(tree.driver.Click(u"apply"));
  std::vector<std::string> clicks;
  // Only the ":click" lines are compared, so other notifications caused by the same click do not
  // affect the result.
  for (const auto& line : log) {
    if (line.ends_with(":click")) clicks.push_back(line);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"second:click", "first:click", "third:click"}));
}

TEST_F(Notifications, NestedSyncSendCompletesInsideTheOuterHandler) {
  Tree tree(u"<Window size='200,100'><VerticalLayout><Button name='apply'/></VerticalLayout></Window>");
  std::vector<std::string> log;
  FnListener outer([&](TNotifyUI& m) {
    log.push_back("outer saw " + m.type.ToUtf8());
    if (m.type == u"first") {
      // This send reaches both listeners, this one included, before it returns. The test for
      // "first" stops the recursion: "second" is logged and goes no deeper. `later` therefore
      // hears "second" before "first", although "first" was sent earlier.
      tree.pm.SendNotification(m.sender, u"second");
      log.push_back("outer resumed");
    }
  });
  FnListener later([&](TNotifyUI& m) { log.push_back("later saw " + m.type.ToUtf8()); });
  tree.pm.AddNotifyListener(&outer);
  tree.pm.AddNotifyListener(&later);

  tree.pm.SendNotification(nullptr, u"first");
  EXPECT_EQ(log, (std::vector<std::string>{"outer saw first", "outer saw second", "later saw second", "outer resumed",
                                           "later saw first"}));
}

TEST_F(Notifications, AsyncSendArrivesAfterTheCurrentHandlerWhenTheLoopRuns) {
  Tree tree(
      u"<Window size='200,100'><VerticalLayout><Button name='apply'/><Label name='status'/></VerticalLayout></Window>");
  std::vector<std::string> log;
  FnListener handler([&](TNotifyUI& m) {
    if (m.type == kit::notify::kClick) {
      log.push_back("click begins");
      // The last argument queues the notification instead of sending it at once. Both stay in the
      // queue until Pump, which is why the log holds nothing but the two click lines when Click
      // returns.
      tree.pm.SendNotification(m.sender, u"refresh", 1, 0, true);
      tree.pm.SendNotification(m.sender, u"refresh", 2, 0, true);
      log.push_back("click ends");
    } else if (m.type == u"refresh") {
      log.push_back("refresh " + std::to_string(m.wParam) + " from " + m.sender->GetName().ToUtf8());
      // Queued while "refresh 1" is being delivered, so it lines up behind "refresh 2", which was
      // already waiting. The single Pump below still delivers it.
      if (m.wParam == 1) tree.pm.SendNotification(nullptr, u"refresh-followup", 0, 0, true);
    } else if (m.type == u"refresh-followup") {
      log.push_back("followup");
    }
  });
  tree.pm.AddNotifyListener(&handler);
  NotificationRecorder recorder(tree.pm);

  ASSERT_TRUE(tree.driver.Click(u"apply"));
  EXPECT_EQ(log, (std::vector<std::string>{"click begins", "click ends"}));
  EXPECT_TRUE(recorder.Lines(u"refresh").empty());

  tree.driver.Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"click begins", "click ends", "refresh 1 from apply", "refresh 2 from apply",
                                           "followup"}));
  // Every listener sees queued notifications too.
  EXPECT_EQ(recorder.Lines(u"refresh"), (std::vector<std::string>{"refresh:apply", "refresh:apply"}));
}

TEST_F(Notifications, ListenerRemovedDuringDispatchIsNotCalledAfterwards) {
  struct Case {
    const char* what;
    bool removeSelf;  // otherwise the first listener removes the second
  };
  for (const Case& c : {Case{"a listener removes a later one", false}, Case{"a listener removes itself", true}}) {
    SCOPED_TRACE(c.what);
    ResetKit();
    Tree tree(u"<Window size='200,100'><VerticalLayout><Button name='apply'/></VerticalLayout></Window>");
    std::vector<std::string> log;
    // The first listener's function has to name both listeners, and the second does not exist yet
    // when it is written. It captures these pointers by reference, and they are filled in before
    // anything is sent.
    FnListener* secondPtr = nullptr;
    FnListener* firstPtr = nullptr;
    FnListener first([&](TNotifyUI& m) {
      log.push_back("first:" + m.type.ToUtf8());
      // Happens in the middle of delivering "bye". If the second listener is removed, it does not
      // hear even that "bye"; if the first removes itself, the second still hears it.
      if (m.type == u"bye") tree.pm.RemoveNotifyListener(c.removeSelf ? firstPtr : secondPtr);
    });
    FnListener second([&](TNotifyUI& m) { log.push_back("second:" + m.type.ToUtf8()); });
    firstPtr = &first;
    secondPtr = &second;
    tree.pm.AddNotifyListener(&first);
    tree.pm.AddNotifyListener(&second);

    tree.pm.SendNotification(nullptr, u"bye");
    // The removal has to hold for a queued notification and for a later direct one, so "after"
    // goes through the loop and "again" does not.
    tree.pm.SendNotification(nullptr, u"after", 0, 0, true);
    tree.driver.Pump();
    tree.pm.SendNotification(nullptr, u"again");

    if (c.removeSelf) {
      EXPECT_EQ(log, (std::vector<std::string>{"first:bye", "second:bye", "second:after", "second:again"}));
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{"first:bye", "first:after", "first:again"}));
    }
  }
}

// ---- Notifications routed to a listener's subtree ----

// A panel of the window with a row inside it, and a button outside both.
constexpr char16_t kRoutingLayout[] =
    u"<Window size='200,100'><VerticalLayout name='root'>"
    u"  <VerticalLayout name='panel'>"
    u"    <HorizontalLayout name='row'><Button name='inner'/></HorizontalLayout>"
    u"  </VerticalLayout>"
    u"  <Button name='outer'/>"
    u"</VerticalLayout></Window>";

// One sender and the listeners expected to hear it, in order. With a null `sender` the
// notification is sent without a control.
struct RoutingCase : testsupport::NamedCase {
  const char16_t* sender;  // none: a program notification
  bool queued;
  std::vector<std::string> heard;
};

class SubtreeRouting : public KitTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(SubtreeRouting, ReachesTheWholeWindowListenersAndThoseWhoseSubtreeHoldsTheSender) {
  Tree tree(kRoutingLayout);
  std::vector<std::string> heard;
  auto logAs = [&heard](const char* who) {
    return [&heard, who](TNotifyUI& m) {
      // Other notifications from the window are ignored, so the list holds answers to the test's
      // own "changed" and nothing else.
      if (m.type == u"changed") heard.push_back(who);
    };
  };
  // Added out of tree order: the order heard is the order added.
  FnListener row(logAs("row"));
  FnListener window(logAs("window"));
  FnListener panel(logAs("panel"));
  tree.pm.AddNotifyListener(&row, tree.driver.Find(u"row"));
  tree.pm.AddNotifyListener(&window);
  tree.pm.AddNotifyListener(&panel, tree.driver.Find(u"panel"));

  const RoutingCase& c = GetParam();
  CControlUI* sender = c.sender != nullptr ? tree.driver.Find(c.sender) : nullptr;
  // A name that is not found would give a null sender and silently turn the case into one without
  // a sender. This stops the test when the lookup and the case disagree.
  ASSERT_EQ(sender == nullptr, c.sender == nullptr);
  tree.pm.SendNotification(sender, u"changed", 0, 0, c.queued);
  // Delivers the queued cases. The direct cases were already heard before SendNotification
  // returned.
  tree.driver.Pump();
  EXPECT_EQ(heard, c.heard);
}

// A control counts as part of its own subtree: "panel" as the sender is heard by the panel
// listener but not by the row listener, whose row lies below it. Without a sender there is no
// place in the tree to compare, so all three listeners hear it. Queued cases expect the same lists
// as direct ones.
INSTANTIATE_TEST_SUITE_P(
    Senders, SubtreeRouting,
    ::testing::Values(RoutingCase{"InsideBothSubtrees", u"inner", false, {"row", "window", "panel"}},
                      RoutingCase{"RootOfOneSubtree", u"panel", false, {"window", "panel"}},
                      RoutingCase{"OutsideEverySubtree", u"outer", false, {"window"}},
                      RoutingCase{"AboveEverySubtree", u"root", false, {"window"}},
                      RoutingCase{"NoSender", nullptr, false, {"row", "window", "panel"}},
                      RoutingCase{"QueuedFromInside", u"inner", true, {"row", "window", "panel"}},
                      RoutingCase{"QueuedFromOutside", u"outer", true, {"window"}},
                      RoutingCase{"QueuedWithoutSender", nullptr, true, {"row", "window", "panel"}}),
    testsupport::CaseName());

// Three listeners that all hear the inner button: the first for the panel, the
// second for the row, the third for the whole window. The second acts on what
// it hears; a fourth, for the panel, is not added at first.
struct Listeners {
  CPaintManagerUI& pm;
  CControlUI* inner;
  CControlUI* panel;
  FnListener* first;
  FnListener* second;
  FnListener* third;
  FnListener* fourth;
};

struct ChangeCase : testsupport::NamedCase {
  // A plain function pointer, so the functions in the table can capture nothing. What they need,
  // the manager, the controls and the listeners, comes to them through Listeners.
  void (*act)(Listeners&, const CWideString& type);  // what the second does on hearing `type`
  std::vector<std::string> heard;                  // "bye" from the inner button, then "again"
};

class ListenersChangedDuringDelivery : public KitTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ListenersChangedDuringDelivery, TakeEffectFromTheNextNotificationAndNoRemovedOneIsCalled) {
  Tree tree(kRoutingLayout);
  std::vector<std::string> heard;
  // The listener pointers start as null because the listeners are made further down. The second
  // one holds `ls` by reference, so it sees the pointers set below, before the first send.
  Listeners ls{tree.pm, tree.driver.Find(u"inner"), tree.driver.Find(u"panel"), nullptr, nullptr, nullptr, nullptr};
  auto logAs = [&heard](const char* who) {
    return [&heard, who](TNotifyUI& m) { heard.push_back(std::string(who) + ":" + m.type.ToUtf8()); };
  };
  FnListener first(logAs("first"));
  FnListener second([&](TNotifyUI& m) {
    heard.push_back("second:" + m.type.ToUtf8());
    GetParam().act(ls, m.type);
  });
  FnListener third(logAs("third"));
  FnListener fourth(logAs("fourth"));
  ls.first = &first;
  ls.second = &second;
  ls.third = &third;
  ls.fourth = &fourth;
  // All three hear the inner button through different scopes, panel, row and whole window, so each
  // change is tried on a list that mixes them.
  tree.pm.AddNotifyListener(&first, ls.panel);
  tree.pm.AddNotifyListener(&second, tree.driver.Find(u"row"));
  tree.pm.AddNotifyListener(&third);

  tree.pm.SendNotification(ls.inner, u"bye");
  // Sent after the change is complete. A name missing from "bye" was cut off during the delivery;
  // one missing from "again" alone had already been called.
  tree.pm.SendNotification(ls.inner, u"again");
  EXPECT_EQ(heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListenersChangedDuringDelivery,
    ::testing::Values(
        ChangeCase{"RemovesItself",
                   [](Listeners& l, const CWideString& type) {
                     // The removed listener is the one running. The delivery must still go on to
                     // the third, which hears "bye" as usual.
                     if (type == u"bye") l.pm.RemoveNotifyListener(l.second);
                   },
                   {"first:bye", "second:bye", "third:bye", "first:again", "third:again"}},
        ChangeCase{"RemovesTheOneBefore",
                   [](Listeners& l, const CWideString& type) {
                     // The first has already heard "bye", so its loss shows only at "again". The
                     // third must still hear "bye" exactly once, although an entry ahead of it has
                     // gone from the list.
                     if (type == u"bye") l.pm.RemoveNotifyListener(l.first);
                   },
                   {"first:bye", "second:bye", "third:bye", "second:again", "third:again"}},
        ChangeCase{"RemovesTheOneAfter",
                   [](Listeners& l, const CWideString& type) {
                     // The third is still waiting for its turn when it is removed, so it hears
                     // neither "bye" nor "again".
                     if (type == u"bye") l.pm.RemoveNotifyListener(l.third);
                   },
                   {"first:bye", "second:bye", "first:again", "second:again"}},
        ChangeCase{"AddsAnother",
                   [](Listeners& l, const CWideString& type) {
                     // The new listener does not hear the "bye" that is being delivered. At
                     // "again" it comes last, because it was added last, even though its panel
                     // encloses the row.
                     if (type == u"bye") l.pm.AddNotifyListener(l.fourth, l.panel);
                   },
                   {"first:bye", "second:bye", "third:bye", "first:again", "second:again", "third:again",
                    "fourth:again"}},
        // Added again, for the whole window: it moves to the end.
        ChangeCase{"RemovesAndAddsItselfAgain",
                   [](Listeners& l, const CWideString& type) {
                     if (type != u"bye") return;
                     // The removal is needed for the move, since adding a listener that is already
                     // registered changes nothing. The second must not hear the same "bye" twice,
                     // although it now stands behind the third.
                     l.pm.RemoveNotifyListener(l.second);
                     l.pm.AddNotifyListener(l.second);
                   },
                   {"first:bye", "second:bye", "third:bye", "first:again", "third:again", "second:again"}},
        // The outer delivery resumes without the listener the inner one lost.
        ChangeCase{"RemovesTheOneAfterInANestedSend",
                   [](Listeners& l, const CWideString& type) {
                     // The steps run like this: "bye" reaches the first and second, the second
                     // sends "nested", and the first and second hear that too. There the second
                     // removes the third, so the third gets neither the rest of "nested" nor the
                     // outer "bye".
                     if (type == u"bye") l.pm.SendNotification(l.inner, u"nested");
                     if (type == u"nested") l.pm.RemoveNotifyListener(l.third);
                   },
                   {"first:bye", "second:bye", "first:nested", "second:nested", "first:again", "second:again"}}),
    testsupport::CaseName());

// A panel that listens for its own controls, as the device pages do.
class ListeningPanel : public kit::CVerticalLayoutUI, public kit::INotifyUI {
 public:
  explicit ListeningPanel(std::vector<std::string>* heard) : heard_(heard) {}
  // Clicks and program notifications.
  void OnNotify(TNotifyUI& m) override {
    // A notification without a sender is logged by its type alone; a click is logged with the name
    // of the control. Other notifications that have a sender are ignored.
    if (m.sender == nullptr) {
      heard_->push_back(m.type.ToUtf8());
    } else if (m.type == kit::notify::kClick) {
      heard_->push_back("click:" + m.sender->GetName().ToUtf8());
    }
  }

 private:
  std::vector<std::string>* heard_;
};

class ListeningPanelCallback : public kit::IDialogBuilderCallback {
 public:
  explicit ListeningPanelCallback(std::vector<std::string>* heard) : heard_(heard) {}
  // Each panel made here writes to the same list, which belongs to the test and has to outlive the
  // tree.
  CControlUI* CreateCustomControl(const CWideString& tag) override {
    return tag.EqualsNoCase(u"ListeningPanel") ? new ListeningPanel(heard_) : nullptr;
  }

 private:
  std::vector<std::string>* heard_;
};

struct PanelRemovalCase : testsupport::NamedCase {
  bool duringDelivery;  // removed by a listener added before it, as it hears "bye"
};

class ListeningPanelRemoval : public KitTest, public ::testing::WithParamInterface<PanelRemovalCase> {};

TEST_P(ListeningPanelRemoval, APanelTakenOutOfTheWindowHearsNothingMore) {
  std::vector<std::string> heard;
  ListeningPanelCallback callback(&heard);
  Tree tree(u"<Window size='200,100'><VerticalLayout name='root'>"
            u"  <ListeningPanel name='panel'><Button name='inner'/></ListeningPanel>"
            u"  <Button name='outer'/>"
            u"</VerticalLayout></Window>",
            &callback);
  // The cast fails unless the control came from the callback, so it also proves that the custom
  // tag was built as a ListeningPanel.
  auto* panel = dynamic_cast<ListeningPanel*>(tree.driver.Find(u"panel"));
  ASSERT_NE(panel, nullptr);
  auto removePanel = [&] { tree.driver.Get<kit::CContainerUI>(u"root")->Remove(panel); };
  FnListener remover([&](TNotifyUI& m) {
    if (GetParam().duringDelivery && m.type == u"bye") removePanel();
  });
  tree.pm.AddNotifyListener(&remover);
  // The panel is both the listener and the root of the subtree it listens to. It is added after
  // the remover, so in the second case it has not yet had its turn when "bye" leads to its
  // removal.
  tree.pm.AddNotifyListener(panel, panel);

  ASSERT_TRUE(tree.driver.Click(u"inner"));
  // This button lies outside the panel, so its click must not show up in the list. The
  // notification below has no sender and is heard even so.
  ASSERT_TRUE(tree.driver.Click(u"outer"));
  tree.pm.SendNotification(nullptr, u"Update_Profile");
  EXPECT_EQ(heard, (std::vector<std::string>{"click:inner", "Update_Profile"}));

  heard.clear();
  // The test never calls RemoveNotifyListener for the panel. Taking it out of its container has to
  // be enough to end its notifications.
  if (!GetParam().duringDelivery) removePanel();
  tree.pm.SendNotification(nullptr, u"bye");
  tree.driver.Pump();  // the panel is freed
  // Sent once the panel no longer exists, so a listener entry left behind would now point at freed
  // memory.
  tree.pm.SendNotification(nullptr, u"Update_Profile");
  EXPECT_TRUE(heard.empty());
}

INSTANTIATE_TEST_SUITE_P(Removals, ListeningPanelRemoval,
                         ::testing::Values(PanelRemovalCase{"BetweenNotifications", false},
                                           PanelRemovalCase{"DuringADelivery", true}),
                         testsupport::CaseName());

// ---- UiLoop ----

using UiLoopTest = KitTest;

TEST_F(UiLoopTest, PostedTasksRunInOrderAndTasksPostedByTasksQueueBehind) {
  std::vector<int> order;
  auto& loop = UiLoop::Instance();
  loop.Post([&] {
    order.push_back(1);
    // Posted while the first task runs, when 2 and 3 are already waiting, so it runs after them.
    // PumpUntilIdle goes on until the queue is empty and counts this task too, which gives 4.
    loop.Post([&] { order.push_back(4); });
  });
  loop.Post([&] { order.push_back(2); });
  loop.Post([&] { order.push_back(3); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(loop.PumpUntilIdle(), 4u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(UiLoopTest, QuitEndsRunWithItsCodeAndEndsNestedLoops) {
  auto& loop = UiLoop::Instance();
  bool nestedEndedByQuit = false;
  loop.Post([&] {
    // A nested loop that would never be done on its own.
    nestedEndedByQuit = !loop.RunUntil([] { return false; });
  });
  // Queued behind the first task, so it is the nested loop that runs it. The request makes
  // RunUntil return false there; the first task then ends, and the outer MessageLoop returns 7.
  loop.Post([] { CPaintManagerUI::PostQuitMessage(7); });
  EXPECT_EQ(CPaintManagerUI::MessageLoop(), 7);
  EXPECT_TRUE(nestedEndedByQuit);
  // The outer loop has used up the request. If it were still set, it could end the next loop as
  // well.
  EXPECT_FALSE(loop.QuitRequested());
}

// ---- Threads ----

using Threads = KitTest;

TEST_F(Threads, AsyncNotificationsFromWorkersArriveOnTheUiThreadInPerThreadOrder) {
  Tree tree(u"<Window size='200,100'><VerticalLayout><Label name='status'/></VerticalLayout></Window>");
  constexpr int kWorkers = 4;
  constexpr int kEach = 250;
  // One list for each worker, chosen by the number it sends in wParam. The lists and the counters
  // have no lock, because the listener is meant to run on the UI thread alone.
  std::vector<std::vector<kit::LPARAM>> received(kWorkers);
  int offUiThread = 0;
  int total = 0;
  const auto uiThread = std::this_thread::get_id();
  FnListener listener([&](TNotifyUI& m) {
    if (m.type != u"progress") return;
    if (std::this_thread::get_id() != uiThread) ++offUiThread;
    received.at(m.wParam).push_back(m.lParam);
    ++total;
  });
  tree.pm.AddNotifyListener(&listener);
  CControlUI* status = tree.driver.Find(u"status");

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&tree, status, w] {
      for (int i = 0; i < kEach; ++i) {
        tree.pm.SendNotification(status, u"progress", static_cast<kit::WPARAM>(w), i, true);
      }
    });
  }
  // The UI thread keeps its loop running while the workers post.
  const bool done = UiLoop::Instance().RunUntil([&] { return total == kWorkers * kEach; });
  // The threads are joined before any ASSERT can leave the test. Destroying a std::thread that is
  // still joinable ends the whole process.
  for (auto& t : workers) t.join();
  tree.driver.Pump();

  ASSERT_TRUE(done);
  EXPECT_EQ(total, kWorkers * kEach);
  EXPECT_EQ(offUiThread, 0);
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(received[w].size(), static_cast<size_t>(kEach)) << "worker " << w;
    // The order is checked within each worker only. How the four streams mix depends on the
    // scheduler and is left open.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(received[w][i], i) << "worker " << w;
  }
}

TEST_F(Threads, RunSyncFromAWorkerRunsOnTheUiThreadAndWaitsForIt) {
  const auto uiThread = std::this_thread::get_id();
  std::thread::id ranOn;
  int value = 0;
  int seenByWorker = -1;
  bool exceptionReachedWorker = false;
  std::thread worker([&] {
    UiLoop::Instance().RunSync([&] {
      ranOn = std::this_thread::get_id();
      // The pause makes an early return visible: if RunSync did not wait, the worker would most
      // likely read 0 instead of 42.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      value = 42;
    });
    seenByWorker = value;  // RunSync returned, so the function has finished
    try {
      // The function throws on the UI thread, but the exception has to come out of RunSync on the
      // worker, which is the thread that asked for the work.
      UiLoop::Instance().RunSync([] { throw std::runtime_error("device gone"); });
    } catch (const std::runtime_error&) {
      exceptionReachedWorker = true;
    }
    // Comes last on the worker, because both RunSync calls need the UI thread's loop to be
    // running. A request to quit from another thread must end that loop too.
    CPaintManagerUI::PostQuitMessage(3);
  });
  // The loop has to run before the join. The worker waits for the UI thread, so joining first
  // would leave each thread waiting for the other.
  const int code = CPaintManagerUI::MessageLoop();
  worker.join();

  EXPECT_EQ(code, 3);
  EXPECT_EQ(ranOn, uiThread);
  EXPECT_EQ(seenByWorker, 42);
  EXPECT_TRUE(exceptionReachedWorker);
}

TEST_F(Threads, RunSyncOnTheUiThreadRunsAtOnceEvenInsideAQueuedTask) {
  auto& loop = UiLoop::Instance();
  std::vector<std::string> log;
  // No loop is running at this point. If the call were queued and waited for, nothing would ever
  // run it and the test would hang.
  loop.RunSync([&] { log.push_back("direct"); });
  EXPECT_EQ(log, (std::vector<std::string>{"direct"}));
  EXPECT_EQ(loop.PumpUntilIdle(), 0u);  // nothing was queued for it

  loop.Post([&] {
    log.push_back("task begins");
    loop.RunSync([&] { log.push_back("nested"); });
    log.push_back("task ends");
  });
  loop.PumpUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"direct", "task begins", "nested", "task ends"}));
}

TEST_F(Threads, OnlyAFunctionAWorkerWaitsForCountsAsItsWaitedTask) {
  auto& loop = UiLoop::Instance();
  std::vector<std::string> seen;
  // InWaitedTask is read at the moment of the call, so each entry says whether a worker was
  // waiting for the function then running.
  auto note = [&](const char* what) { seen.push_back(std::string(what) + (loop.InWaitedTask() ? ":waited" : ":own")); };
  loop.RunSync([&] { note("ui"); });
  std::thread worker([&] {
    loop.RunSync([&] { note("sync"); });
    loop.Post([&] { note("posted"); });
    // The function that throws is one the worker waits for. The "after" entry below then shows
    // that the mark is taken back even when such a function ends with an exception.
    try {
      loop.RunSync([] { throw std::runtime_error("device gone"); });
    } catch (const std::runtime_error&) {
    }
    loop.Post([&] {
      note("after");
      CPaintManagerUI::PostQuitMessage(0);
    });
  });
  CPaintManagerUI::MessageLoop();
  worker.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"ui:own", "sync:waited", "posted:own", "after:own"}));
}

TEST_F(Threads, PostedWindowMessagesFromWorkersArriveOnTheUiThreadInOrder) {
  SkinWindow frame(u"KelvorinThreadFrame", kMainSkin);
  // The window is created without WS_VISIBLE; a hidden window takes posted and sent messages all
  // the same.
  ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW, 0), 0u);
  constexpr int kCount = 100;
  std::thread worker([&frame] {
    for (int i = 0; i < kCount; ++i) frame.PostMessage(kProgramMessage, static_cast<kit::WPARAM>(i));
    // SendMessage waits for the answer from the UI thread.
    frame.SendMessage(kProgramMessage + 1, 999);
  });
  // 100 posted messages and the one that was sent make 101. Reading the list without a lock works
  // because messages are handled on this same thread.
  const bool done = UiLoop::Instance().RunUntil([&] { return frame.messages.size() == kCount + 1; });
  worker.join();

  ASSERT_TRUE(done);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(frame.messages[i], std::make_pair(kProgramMessage, static_cast<kit::WPARAM>(i)));
  }
  EXPECT_EQ(frame.messages.back(), std::make_pair(kProgramMessage + 1, kit::WPARAM{999}));
  for (const auto& id : frame.messageThreads) EXPECT_EQ(id, std::this_thread::get_id());

  // A handle that is gone takes no messages.
  const kit::HWND handle = frame.GetWindowHandle();
  frame.Close(1);
  frame.onMessage = nullptr;
  UiLoop::Instance().PumpUntilIdle();
  EXPECT_FALSE(frame.IsWindow());
  // This form takes a bare handle, so it can still be called with the value saved before the
  // window closed. It reports the failure by returning false.
  EXPECT_FALSE(CWindowWnd::PostMessage(handle, kProgramMessage, 0));
}

// ---- Windows ----

using Windows = KitTest;

TEST_F(Windows, OnWindowReadyRunsOnceAtTheEndOfCreation) {
  SkinWindow frame(u"KelvorinReadyFrame", kMainSkin);
  const kit::HWND handle = frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(frame.readyCalls, 1);
  EXPECT_TRUE(frame.controlsBuiltWhenReady);
  EXPECT_TRUE(frame.windowLiveWhenReady);
  // The window takes the skin's size.
  EXPECT_EQ(frame.GetClientSize(), (kit::Size{480, 320}));

  UiLoop::Instance().PumpUntilIdle();
  // Hiding, showing and resizing must not count as a new creation: readyCalls still has to be 1 at
  // the end, also after the second Create.
  frame.Show(false);
  frame.Show(true);
  frame.ResizeClient({500, 400});
  UiLoop::Instance().PumpUntilIdle();
  EXPECT_EQ(frame.Create(0, u"Again", kit::WS_OVERLAPPEDWINDOW, 0), handle);  // creating twice changes nothing
  EXPECT_EQ(frame.readyCalls, 1);
}

TEST_F(Windows, WindowInitIsSentOnceAtTheFirstLayoutAfterTheWindowIsShown) {
  struct Case {
    const char* what;
    uint32_t style;
  };
  for (const Case& c : {Case{"created hidden, shown later", kit::WS_OVERLAPPEDWINDOW},
                        Case{"created visible", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE}}) {
    SCOPED_TRACE(c.what);
    ResetKit();
    SkinWindow frame(u"KelvorinInitFrame", kMainSkin);
    int initsDuringCreate = 0;
    // The recorder is not attached until Create has returned, so anything sent during creation has
    // to be counted by this function.
    frame.onNotify = [&](TNotifyUI& m) {
      if (m.type == kit::notify::kWindowInit) ++initsDuringCreate;
    };
    ASSERT_NE(frame.Create(0, u"Main", c.style, 0), 0u);
    EXPECT_EQ(initsDuringCreate, 0);
    frame.onNotify = nullptr;
    NotificationRecorder recorder(frame.GetPaintManager());

    UiLoop::Instance().PumpUntilIdle();
    // Only the hidden window takes this branch. The loop has just run without sending anything,
    // and Show by itself sends nothing either; it takes one more run of the loop. The window
    // created visible got its notification in the first run.
    if ((c.style & kit::WS_VISIBLE) == 0) {
      EXPECT_TRUE(recorder.Lines(kit::notify::kWindowInit).empty()) << "a hidden window is not laid out";
      frame.Show(true);
      EXPECT_TRUE(recorder.Lines(kit::notify::kWindowInit).empty()) << "sent by the loop, not by Show";
      UiLoop::Instance().PumpUntilIdle();
    }
    EXPECT_EQ(recorder.Lines(kit::notify::kWindowInit), (std::vector<std::string>{"windowinit:root"}));
    // The tree has been laid out by then.
    EXPECT_EQ(frame.GetPaintManager().FindControlByName(u"root")->GetPos(), (kit::Rect{0, 0, 480, 320}));

    // Later layouts send nothing more.
    frame.ResizeClient({600, 400});
    // Each of these gives the kit a reason to lay the window out again. The root's new size of 600
    // by 400 shows that a layout really took place, so the count of 1 does not come from nothing
    // having happened.
    frame.Show(false);
    frame.Show(true);
    frame.GetPaintManager().NeedUpdate();
    UiLoop::Instance().PumpUntilIdle();
    EXPECT_EQ(recorder.Lines(kit::notify::kWindowInit).size(), 1u);
    EXPECT_EQ(frame.GetPaintManager().FindControlByName(u"root")->GetPos(), (kit::Rect{0, 0, 600, 400}));
  }
}

TEST_F(Windows, ClassNamesCompareWithoutCase) {
  SkinWindow first(u"KelvorinCaseFrame", kMainSkin);
  SkinWindow second(u"KELVORINCASEFRAME", kMainSkin);
  SkinWindow other(u"KelvorinCaseFrameTwo", kMainSkin);
  // Creating the C++ object is not enough; a window can be found by its class once Create has run.
  EXPECT_EQ(CWindowWnd::FindWindowByClass(u"kelvorincaseframe"), 0u) << "not created yet";
  const kit::HWND a = first.Create(0, u"1", kit::WS_POPUP, 0);
  // The class names of `first` and `second` differ only in case, so a search matches both, and the
  // expected answer is `a`, the one created first.
  const kit::HWND b = second.Create(0, u"2", kit::WS_POPUP, 0);
  const kit::HWND c = other.Create(0, u"3", kit::WS_POPUP, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(c, 0u);

  // The whole name has to match apart from case: the beginning "KelvorinCase" finds nothing, nor
  // does the full name with a space after it. The longer name ending in "Two" is a class of its
  // own.
  const struct {
    const char16_t* query;
    kit::HWND expected;
  } cases[] = {
      {u"KelvorinCaseFrame", a}, {u"kelvorincaseframe", a}, {u"KELVORINCASEFRAME", a}, {u"kElVoRiNcAsEfRaMe", a},
      {u"kelvorincaseframetwo", c}, {u"KelvorinCase", 0}, {u"KelvorinCaseFrame ", 0}, {u"", 0},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(CWindowWnd::FindWindowByClass(t.query), t.expected) << CWideString(t.query).ToUtf8();
  }

  // Once the first is gone, the other window of that class is found.
  first.Close(1);
  UiLoop::Instance().PumpUntilIdle();
  EXPECT_EQ(CWindowWnd::FindWindowByClass(u"kelvorincaseframe"), b);
}

TEST_F(Windows, FindControlByNameReturnsTheFirstInTreeOrder) {
  // The first "dup" lies one level deeper than the second but comes earlier in the tree. Finding
  // "deep" shows that a branch is searched to its end before the next sibling is looked at.
  Tree tree(
      u"<Window size='300,200'><VerticalLayout name='root'>"
      u"  <HorizontalLayout name='top'><Label name='dup' text='deep'/></HorizontalLayout>"
      u"  <Label name='dup' text='shallow'/>"
      u"  <Label name='Dup' text='other case'/>"
      u"</VerticalLayout></Window>");
  auto text = [&](const char16_t* name) {
    CControlUI* c = tree.pm.FindControlByName(name);
    return c == nullptr ? std::string("<none>") : c->GetText().ToUtf8();
  };
  EXPECT_EQ(text(u"dup"), "deep");
  EXPECT_EQ(text(u"Dup"), "other case");
  // Unlike window class names, control names are compared with case, so "dup", "Dup" and "DUP" are
  // three different names.
  EXPECT_EQ(text(u"DUP"), "<none>");

  auto* root = tree.driver.Get<kit::CContainerUI>(u"root");
  auto* top = tree.driver.Get<kit::CContainerUI>(u"top");

  // A control added ahead of them comes first.
  auto* front = new kit::CLabelUI;
  front->SetName(u"dup");
  front->SetText(u"front");
  root->AddAt(front, 0);
  EXPECT_EQ(text(u"dup"), "front");

  // Removing and renaming are seen at once.
  root->Remove(front);
  EXPECT_EQ(text(u"dup"), "deep");
  // This is the "deep" label. Once it has a new name, the search for "dup" goes on to the shallow
  // one.
  top->GetItemAt(0)->SetName(u"renamed");
  EXPECT_EQ(text(u"dup"), "shallow");
  EXPECT_EQ(text(u"renamed"), "deep");
  // Removing a control puts off its release, so the loop has to run before `front` is freed.
  tree.driver.Pump();
}

TEST_F(Windows, SkinThatFailsToBuildEndsTheProcessWithCode1NamingTheFile) {
  // In this style gtest starts the test program afresh for the child process, so the child does
  // not inherit the state of threads from a fork in mid-test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char16_t* skin;
    const char* message;  // what the kit message must say
  } cases[] = {
      {u"XML\\broken_window.xml", "broken_window\\.xml, line 4"},
      {u"XML\\no_such_window.xml", "no_such_window\\.xml: .*missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CWideString(c.skin).ToUtf8());
    // Both conditions must hold: exit code 1, and an error output that matches the pattern. If
    // Create came back, the exit with 0 would make the case fail. The patterns are regular
    // expressions, hence the escaped dots.
    EXPECT_EXIT(
        {
          SkinWindow window(u"KelvorinBrokenFrame", c.skin);
          window.Create(0, u"Broken", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0);
          std::exit(0);  // reaching here means the failure went unnoticed
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

// ---- ModalWindows ----

using ModalWindows = KitTest;

TEST_F(ModalWindows, RunModalReturnsTheCloseValueAndDisablesTheOwnerMeanwhile) {
  const struct {
    const char16_t* button;
    int expected;
  } cases[] = {{u"ok", 1}, {u"cancel", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CWideString(c.button).ToUtf8());
    ResetKit();
    SkinWindow frame(u"KelvorinModalFrame", kMainSkin);
    ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
    UiDriver owner(frame);
    NotificationRecorder ownerLog(frame.GetPaintManager());
    Dialog dialog;
    ASSERT_NE(dialog.Create(frame.GetWindowHandle(), u"Rename", kit::WS_POPUP, 0), 0u);
    EXPECT_EQ(dialog.GetOwner(), frame.GetWindowHandle());

    // These start with the opposite of what is expected, so the test also fails if the script
    // below never runs.
    bool ownerEnabledInside = true;
    bool ownerClickAccepted = true;
    bool dialogModalInside = false;
    ModalAnswers answers;
    // The class is given in lower case on purpose. The script must still find the dialog, while
    // Seen() below reports the name as the window itself spells it.
    answers.Add(u"kelvorindialog", [&](UiDriver& d, CWindowWnd& w) {
      ownerEnabledInside = frame.IsWindowEnabled();
      ownerClickAccepted = owner.Click(u"apply");
      dialogModalInside = w.IsModal() && w.IsWindowVisible();
      d.Type(u"profile_name", u"FPS");
      d.Click(c.button);
    });

    // Runs a loop of its own, in which the script above is called, and returns once the dialog has
    // been closed by the click on the button of this case.
    const int result = dialog.RunModal();
    EXPECT_EQ(result, c.expected);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_FALSE(ownerClickAccepted);
    EXPECT_TRUE(dialogModalInside);
    EXPECT_TRUE(ownerLog.Lines(kit::notify::kClick).empty());
    EXPECT_EQ(answers.Seen(), (std::vector<CWideString>{u"KelvorinDialog"}));
    EXPECT_TRUE(answers.Unanswered().empty());
    EXPECT_EQ(answers.Pending(), 0u);

    // Afterwards the owner takes input again and the dialog is gone, yet its
    // controls can still be read.
    EXPECT_TRUE(frame.IsWindowEnabled());
    EXPECT_TRUE(owner.Click(u"apply"));
    EXPECT_EQ(ownerLog.Lines(kit::notify::kClick), (std::vector<std::string>{"click:apply"}));
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_FALSE(dialog.IsModal());
    // RunModal has ended and the window handle is gone, but the dialog object and its control tree
    // still exist, so the typed text can be read until `dialog` leaves the scope.
    EXPECT_EQ(UiDriver(dialog).Text(u"profile_name"), u"FPS");
  }
}

// A dialog over a tool window the main window owns keeps every window of the
// program from the user, the main window too; each gets its state back.
TEST_F(ModalWindows, AModalWindowDisablesEveryOtherWindowAndGivesEachItsStateBack) {
  SkinWindow frame(u"KelvorinModalFrame", kMainSkin);
  ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
  SkinWindow tool(u"KelvorinToolWindow", kMainSkin);
  ASSERT_NE(tool.Create(frame.GetWindowHandle(), u"Tool", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOOLWINDOW), 0u);
  SkinWindow held(u"KelvorinHeldWindow", kMainSkin);
  ASSERT_NE(held.Create(frame.GetWindowHandle(), u"Held", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOOLWINDOW), 0u);
  // Disabled before the dialog appears, so a modal loop that simply enabled every window at its
  // end would show up in the last check.
  held.EnableWindow(false);
  UiDriver main(frame);
  NotificationRecorder mainLog(frame.GetPaintManager());
  Dialog dialog;
  // The owner is the tool window, which in turn belongs to the main window. The main window and
  // `held` are therefore not direct owners, and yet they must be disabled as well.
  ASSERT_NE(dialog.Create(tool.GetWindowHandle(), u"Rename", kit::WS_POPUP, 0), 0u);

  std::vector<bool> enabledInside;
  bool mainClickAccepted = true;
  ModalAnswers answers;
  answers.Add(u"KelvorinDialog", [&](UiDriver& d, CWindowWnd&) {
    enabledInside = {frame.IsWindowEnabled(), tool.IsWindowEnabled(), held.IsWindowEnabled()};
    mainClickAccepted = main.Click(u"apply");
    d.Click(u"ok");
  });
  // Cleared so that a WM_MODAL_ENDED found afterwards can come only from this run.
  frame.messages.clear();
  EXPECT_EQ(dialog.RunModal(), 1);

  EXPECT_EQ(enabledInside, (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(mainClickAccepted);
  EXPECT_TRUE(mainLog.Lines(kit::notify::kClick).empty());
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_TRUE(tool.IsWindowEnabled());
  EXPECT_FALSE(held.IsWindowEnabled()) << "disabled before, disabled after";
  // The main window hears of the end, as the owner does: it may have held work back.
  UiDriver(frame).Pump();
  const bool mainHeard = std::any_of(frame.messages.begin(), frame.messages.end(),
                                     [](const auto& m) { return m.first == kit::WM_MODAL_ENDED; });
  EXPECT_TRUE(mainHeard);
}

TEST_F(ModalWindows, AModalWindowNobodyAnswersIsClosedWithCancelAndRecorded) {
  SkinWindow frame(u"KelvorinModalFrame", kMainSkin);
  ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
  ModalAnswers answers;
  bool otherScriptRan = false;
  // This script is for a class that never appears. It must not be used for the dialog that does,
  // and it remains as the one pending entry.
  answers.Add(u"KelvorinAboutBox", [&](UiDriver&, CWindowWnd& w) {
    otherScriptRan = true;
    w.Close(1);
  });

  Dialog dialog;
  ASSERT_NE(dialog.Create(frame.GetWindowHandle(), u"Rename", kit::WS_POPUP, 0), 0u);
  // 2 is the value Dialog gives for "cancel", so code that opened the dialog cannot tell an
  // unanswered one from one the user cancelled.
  EXPECT_EQ(dialog.RunModal(), 2);
  EXPECT_FALSE(otherScriptRan);
  EXPECT_EQ(answers.Unanswered(), (std::vector<CWideString>{u"KelvorinDialog"}));
  EXPECT_EQ(answers.Pending(), 1u);
  EXPECT_TRUE(frame.IsWindowEnabled());
}

TEST_F(ModalWindows, TimersQueuedNotificationsAndPostedMessagesKeepRunningInsideTheModalLoop) {
  SkinWindow frame(u"KelvorinModalFrame", kMainSkin);
  ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
  CPaintManagerUI& pm = frame.GetPaintManager();
  Dialog dialog;
  ASSERT_NE(dialog.Create(frame.GetWindowHandle(), u"Rename", kit::WS_POPUP, 0), 0u);

  std::vector<std::string> seenWhileModal;
  // Counts an event only while the dialog is modal and the main window is disabled. Anything
  // delivered before or after the modal loop leaves no entry and fails the checks at the end.
  auto note = [&](const std::string& what) {
    if (dialog.IsModal() && !frame.IsWindowEnabled()) seenWhileModal.push_back(what);
  };
  frame.onNotify = [&](TNotifyUI& m) {
    if (m.type == u"devicechanged") note("queued notification");
  };
  frame.onMessage = [&](uint32_t msg, kit::WPARAM) {
    if (msg == kProgramMessage) note("posted message");
    if (msg == kit::WM_TIMER) {
      note("window timer");
      // One tick is enough, so the timer stops itself with the id it was started with.
      frame.KillTimer(5);
    }
  };
  CControlUI* status = pm.FindControlByName(u"status");
  int controlTicks = 0;
  status->AddEventDelegate([&](TEventUI& e) {
    if (e.type != UiEvent::Timer) return true;
    ++controlTicks;
    note("control timer");
    // Close once the window timer has been seen too.
    for (const auto& s : seenWhileModal) {
      // The control timer closes the dialog, but not before the window timer has been noted. If
      // the first control tick comes too early, the dialog stays open and a later tick tries
      // again.
      if (s == "window timer") {
        pm.StopTimer(status, 9);
        dialog.Close(1);
      }
    }
    return true;
  });

  // All four sources are set up before RunModal and no loop has run since, so the modal loop is
  // the first that can deliver them. The window timer has id 5 and a period of 5 ms, the control
  // timer id 9 and a period of 10 ms.
  pm.SendNotification(status, u"devicechanged", 0, 0, true);
  frame.PostMessage(kProgramMessage, 1);
  frame.SetTimer(5, 5);
  pm.StartTimer(status, 9, 10);

  EXPECT_EQ(dialog.RunModal(), 1);
  EXPECT_GE(controlTicks, 1);
  const auto has = [&](const char* what) {
    return std::find(seenWhileModal.begin(), seenWhileModal.end(), what) != seenWhileModal.end();
  };
  EXPECT_TRUE(has("queued notification"));
  EXPECT_TRUE(has("posted message"));
  EXPECT_TRUE(has("window timer"));
  EXPECT_TRUE(has("control timer"));
  EXPECT_TRUE(frame.IsWindowEnabled());
}

// ---- ControlTimers ----

// A control that keeps the ids of the timer ticks it receives.
class TickCounter : public CControlUI {
 public:
  std::vector<kit::WPARAM> ticks;

 protected:
  void OnControlEvent(TEventUI& event) override {
    // The event is still passed to the base class afterwards, so the control handles it as it
    // would without the counter.
    if (event.type == UiEvent::Timer) ticks.push_back(event.wParam);
    CControlUI::OnControlEvent(event);
  }
};

class ControlTimers : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // With the manual clock, time moves only when a test calls Advance. Ticks then fall on exact
    // milliseconds, and no test has to sleep.
    UiLoop::Instance().UseManualClock(true);
    auto* root = new kit::CVerticalLayoutUI;
    counter = new TickCounter;
    counter->SetName(u"blink");
    root->Add(counter);
    pm.AttachDialog(root);
  }
  void Advance(uint64_t ms) { UiLoop::Instance().AdvanceClock(ms); }

  CPaintManagerUI pm;
  // The control tree owns this control; the fixture merely points to it. After the control has
  // been removed the pointer must not be used.
  TickCounter* counter = nullptr;
};

TEST_F(ControlTimers, TicksCarryTheTimerIdAndFollowTheirPeriods) {
  ASSERT_TRUE(pm.StartTimer(counter, 7, 100));
  ASSERT_TRUE(pm.StartTimer(counter, 8, 250));
  Advance(99);
  EXPECT_TRUE(counter->ticks.empty());
  Advance(1);
  EXPECT_EQ(counter->ticks, (std::vector<kit::WPARAM>{7}));
  // Timer 7 ticks at 200, 300 and 400 ms and timer 8 at 250 ms, which adds 7, 8, 7, 7. A single
  // long step has to deliver every tick that falls within it, in order of time.
  Advance(350);  // up to 450 ms
  EXPECT_EQ(counter->ticks, (std::vector<kit::WPARAM>{7, 7, 8, 7, 7}));
}

TEST_F(ControlTimers, StartingARunningIdRestartsItAndStopEndsIt) {
  ASSERT_TRUE(pm.StartTimer(counter, 1, 100));
  Advance(60);
  ASSERT_TRUE(pm.StartTimer(counter, 1, 100));  // re-armed at 60 ms: next tick at 160 ms
  // The clock now stands at 120 ms, past the 100 ms of the first arming. Another 39 ms lead to 159
  // ms, still without a tick, and the last one to 160 ms.
  Advance(60);
  EXPECT_TRUE(counter->ticks.empty()) << "the first arming must not tick at 100 ms";
  Advance(39);
  EXPECT_TRUE(counter->ticks.empty());
  Advance(1);
  EXPECT_EQ(counter->ticks.size(), 1u);

  // Re-arming with a new period takes the new period.
  ASSERT_TRUE(pm.StartTimer(counter, 1, 30));
  // Three periods of 30 ms, so three ticks join the earlier one and make 4.
  Advance(90);
  EXPECT_EQ(counter->ticks.size(), 4u);

  EXPECT_TRUE(pm.StopTimer(counter, 1));
  // No timer with this id is left, and the return value tells the caller so.
  EXPECT_FALSE(pm.StopTimer(counter, 1));
  Advance(1000);
  EXPECT_EQ(counter->ticks.size(), 4u);
}

TEST_F(ControlTimers, StoppingOneIdOrRemovingTheControlEndsOnlyItsTicks) {
  auto* other = new TickCounter;
  pm.GetRootControl()->As<kit::CContainerUI>()->Add(other);
  pm.StartTimer(counter, 1, 10);
  pm.StartTimer(counter, 2, 10);
  // The same id as a timer on `counter`. Timers are told apart by control and id together, so
  // neither disturbs the other.
  pm.StartTimer(other, 1, 10);
  pm.StopTimer(counter, 2);
  Advance(10);
  EXPECT_EQ(counter->ticks, (std::vector<kit::WPARAM>{1}));
  EXPECT_EQ(other->ticks, (std::vector<kit::WPARAM>{1}));

  // A removed control gets no more ticks (and none reach it once freed).
  pm.GetRootControl()->As<kit::CContainerUI>()->Remove(counter);
  // The removed control may be freed as soon as the loop runs, so the pointer is dropped before
  // the clock moves.
  counter = nullptr;
  Advance(50);
  // One tick from before the removal and five more in the 50 ms since then.
  EXPECT_EQ(other->ticks.size(), 6u);
}

TEST_F(ControlTimers, ADestroyedWindowsControlsGetNoMoreTicks) {
  SkinWindow window(u"TimerWindow", kMainSkin);
  window.Create(0, u"", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0);
  auto* root = window.GetPaintManager().GetRootControl()->As<kit::CContainerUI>();
  ASSERT_NE(root, nullptr);
  auto* blink = new TickCounter;
  root->Add(blink);
  window.GetPaintManager().StartTimer(blink, 3, 10);
  Advance(10);
  ASSERT_EQ(blink->ticks.size(), 1u);

  window.Close(1);
  Advance(100);
  // 100 ms would have been room for ten more ticks. `blink` may still be read, because the
  // controls remain with the window object after its handle is gone.
  EXPECT_FALSE(window.IsWindow());
  EXPECT_EQ(blink->ticks.size(), 1u) << "ticks after the window was destroyed";
}

// ---- DeferredRelease ----

using DeferredRelease = KitTest;

// The row holds the sender between two neighbours, so the order of release can be seen when the
// whole row goes. "outside" lies beyond the row and has to survive all the removals.
constexpr char16_t kRemovalLayout[] =
    u"<Window size='300,200'><VerticalLayout name='root'>"
    u"  <HorizontalLayout name='row' height='40'>"
    u"    <TrackedButton name='before' width='60'/>"
    u"    <TrackedButton name='remove_me' width='60'/>"
    u"    <TrackedButton name='after' width='60'/>"
    u"  </HorizontalLayout>"
    u"  <TrackedButton name='outside' height='30'/>"
    u"</VerticalLayout></Window>";

TEST_F(DeferredRelease, ASenderRemovedInsideItsOwnClickHandlerStaysUsableUntilTheHandlerIsDone) {
  using Remove = std::function<void(CPaintManagerUI&, CControlUI* sender)>;
  // Four ways to lose the sender: by pointer, by index, with its siblings, and along with the row
  // that holds it. `freed` lists the buttons that each one releases, in the order expected.
  const struct {
    const char* what;
    Remove remove;
    std::vector<std::string> freed;
  } cases[] = {
      {"Remove(sender)",
       [](CPaintManagerUI&, CControlUI* s) { s->GetParent()->As<kit::CContainerUI>()->Remove(s); },
       {"remove_me"}},
      {"RemoveAt(index of sender)",
       [](CPaintManagerUI&, CControlUI* s) {
         auto* row = s->GetParent()->As<kit::CContainerUI>();
         row->RemoveAt(row->GetItemIndex(s));
       },
       {"remove_me"}},
      {"RemoveAll on its row",
       [](CPaintManagerUI&, CControlUI* s) { s->GetParent()->As<kit::CContainerUI>()->RemoveAll(); },
       {"before", "remove_me", "after"}},
      {"removing the row that holds it",
       [](CPaintManagerUI& pm, CControlUI*) {
         pm.FindControlAs<kit::CContainerUI>(u"root")->Remove(pm.FindControlByName(u"row"));
       },
       {"before", "remove_me", "after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetKit();
    std::vector<std::string> freed;
    TrackingCallback callback(&freed);
    Tree tree(kRemovalLayout, &callback);

    std::vector<std::string> insideHandler;
    FnListener remover([&](TNotifyUI& m) {
      if (m.type != kit::notify::kClick || m.sender->GetName() != u"remove_me") return;
      // Something queued by the control before it goes must not reach it once freed.
      tree.pm.SendNotification(m.sender, u"queued-before-removal", 0, 0, true);
      // After this call the sender is out of the tree, but it must not be deleted yet: the handler
      // below reads its name, and the recorder still has to receive the click with it.
      c.remove(tree.pm, m.sender);
      insideHandler.push_back(tree.pm.FindControlByName(u"remove_me") == nullptr ? "unlisted" : "still listed");
      insideHandler.push_back(freed.empty() ? "not freed" : "freed");
      insideHandler.push_back("name " + m.sender->GetName().ToUtf8());
    });
    tree.pm.AddNotifyListener(&remover);
    NotificationRecorder recorder(tree.pm);  // called after the remover

    ASSERT_TRUE(tree.driver.Click(u"remove_me"));
    EXPECT_EQ(insideHandler, (std::vector<std::string>{"unlisted", "not freed", "name remove_me"}));
    // Listeners after the remover still got the click with its sender.
    EXPECT_EQ(recorder.Lines(kit::notify::kClick), (std::vector<std::string>{"click:remove_me"}));
    // The button that was clicked has left the window, so the focus must not go on pointing at it.
    EXPECT_EQ(tree.pm.GetFocus(), nullptr);

    tree.driver.Pump();
    EXPECT_EQ(freed, c.freed);
    EXPECT_EQ(tree.driver.Find(u"remove_me"), nullptr);
    // The queued notification still arrives, without the freed sender.
    EXPECT_EQ(recorder.Lines(u"queued-before-removal"), (std::vector<std::string>{"queued-before-removal:"}));
    // The rest of the window keeps working.
    EXPECT_TRUE(tree.driver.Click(u"outside"));
    EXPECT_EQ(recorder.Lines(kit::notify::kClick).back(), "click:outside");
  }
}

TEST_F(DeferredRelease, AControlRemovedBeforeAModalDialogInTheSameHandlerIsFreedAfterIt) {
  std::vector<std::string> freed;
  SkinWindow frame(u"KelvorinReleaseFrame", kMainSkin, &freed);
  ASSERT_NE(frame.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
  UiDriver driver(frame);
  ModalAnswers answers;
  answers.ClickIn(u"KelvorinDialog", u"ok");

  std::vector<std::string> duringModal;
  int dialogResult = 0;
  frame.onNotify = [&](TNotifyUI& m) {
    if (m.type != kit::notify::kClick || m.sender->GetName() != u"remove_me") return;
    // Takes the sender out of the tree while its click is still being handled. The modal loop
    // started below runs inside this handler and must not free the sender.
    driver.Get<kit::CContainerUI>(u"row")->Remove(m.sender);
    Dialog dialog;
    dialog.Create(frame.GetWindowHandle(), u"Confirm", kit::WS_POPUP, 0);
    // `inner` is a copy of the dialog's own handler, made before the assignment replaces it.
    // Calling it at the end keeps "ok" closing the dialog; without that the modal loop would not
    // end by the click.
    dialog.onNotify = [&, inner = dialog.onNotify](TNotifyUI& dm) {
      // Looks at the list from inside the modal loop, the point at which a release made too early
      // would show.
      if (dm.type == kit::notify::kClick) duringModal.push_back(freed.empty() ? "not freed" : "freed");
      inner(dm);
    };
    dialogResult = dialog.RunModal();
    // The handler is still running: the sender must be intact.
    duringModal.push_back("sender " + m.sender->GetName().ToUtf8());
  };

  ASSERT_TRUE(driver.Click(u"remove_me"));
  EXPECT_EQ(dialogResult, 1);
  EXPECT_EQ(duringModal, (std::vector<std::string>{"not freed", "sender remove_me"}));
  // The click handler has returned, so nothing uses the sender any more and the next run of the
  // loop frees it.
  driver.Pump();
  EXPECT_EQ(freed, (std::vector<std::string>{"remove_me"}));
}

}  // namespace
