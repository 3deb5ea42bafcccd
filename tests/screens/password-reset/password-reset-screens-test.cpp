// The four reset pages on a page stack against the sample back end: what each shows,
// what it refuses before sending, the code boxes, every failure's text and the end of a
// reset.
#include "reset-fixture.h"
#include "test-window.h"

#include "routes.h"
#include "screens/password-reset/password-reset-input-screen.h"
#include "screens/password-reset/password-reset-method-screen.h"
#include "screens/password-reset/password-reset-new-screen.h"
#include "screens/password-reset/password-reset-verify-screen.h"
#include "utilities/color-theme.h"
#include "widgets/keyboard-access.h"
#include "widgets/navigator.h"
#include "widgets/snackbar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Runs the reset pages inside a window with a page stack, a plain page named "Login" at its
// bottom. Most tests push the page they need straight onto that stack with the route arguments an
// earlier page would have passed, then act on its controls by object name. Results are read from
// the page's own state, from the navigator's top and depth, and from the requests the sample
// server recorded; scripted replies bring about the failures. The masking and password rules are
// checked without a window. CodePageTest builds on the same fixture and adds the wait for focus
// that the code boxes need.
class ResetScreensTest : public ResetFixture {
 protected:
  void SetUp() override {
    ResetFixture::SetUp();
    // Set before any page is built, so that the grabs do not depend on the theme of the machine.
    // Tests that try both themes overwrite it and TearDown clears it.
    activeColorTheme = ColorTheme::light;
    window = std::make_unique<Window>(withPageStack, 800, 760);
    navigator = window->navigator;
    // Gives the stack a floor: depth is 1 before a test opens anything, 2 with one reset page, and
    // leaving that page has somewhere to land.
    auto* first = new QWidget;
    first->setObjectName("FirstPage");
    navigator->push(first, "Login");
    ASSERT_TRUE(window->show());
    window->activateWindow();
    // The code boxes and the focus ring depend on keyboard focus, which Qt gives to widgets of the
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    // The window and the pages in it go before the base fixture is taken down, the reverse of
    // SetUp.
    window.reset();
    activeColorTheme.reset();
    ResetFixture::TearDown();
  }

  template <typename Page>
  Page* open(const QString& route, const std::any& arguments = {}) {
    // The cast yields null when the route built another kind of page, so a wrong route shows up as
    // a null result. Events posted by the push are handled before the page is returned.
    auto* page = qobject_cast<Page*>(Routes::push(navigator, route, arguments));
    QCoreApplication::processEvents();
    return page;
  }
  template <typename Page>
  Page* top() const {
    // Null as long as another kind of page is on top, which lets tests use it as a condition to
    // wait for.
    return qobject_cast<Page*>(navigator->top());
  }
  template <typename Button = QPushButton>
  static Button* button(QWidget* page, const char* name) {
    return page->findChild<Button*>(name);
  }
  static QString labelText(QWidget* page, const char* name) {
    auto* label = page->findChild<QLabel*>(name);
    // A missing label and a hidden one both give an empty string, so comparing with an expected
    // text also proves that the label is shown. Visibility is asked relative to the page, not to
    // the screen.
    return label && label->isVisibleTo(page) ? label->text() : QString();
  }
  // The page's visible texts, in no particular order.
  static QStringList texts(QWidget* page) {
    QStringList found;
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->isVisibleTo(page) && !l->text().isEmpty()) found << l->text();
    for (QPushButton* b : page->findChildren<QPushButton*>())
      if (b->isVisibleTo(page) && !b->text().isEmpty()) found << b->text();
    return found;
  }
  static void typeInto(QWidget* field, const QString& text) { QTest::keyClicks(field, text); }

  void grab(const QString& name) {
    // Keeps the event loop running for a moment so that pending layout and painting are done
    // before the picture is taken.
    QTest::qWait(30);
    grabToPng(window.get(), name);
  }

  std::unique_ptr<Window> window;
  // Taken from the window in SetUp and not to be used once TearDown has reset the window.
  Navigator* navigator = nullptr;
};

// ---------------------------------------------------------------- pure rules

TEST(PasswordResetRules, TheIdentifierIsMaskedWhereTheCodeWasSent) {
  // Up to two characters before the "@" are hidden altogether, while longer names keep their first
  // two: "ab" becomes "***" and "abc" becomes "ab***". The rows on both sides of that limit guard
  // against an off-by-one. For text messages the four digits stay readable behind four stars.
  const struct {
    const char* method;
    const char* identifier;
    const char* shown;
  } cases[] = {
      {"email", "ab@example.org", "***@example.org"},
      {"email", "a@x.io", "***@x.io"},
      {"email", "patients@example.org", "pa***@example.org"},
      {"email", "abc@d.io", "ab***@d.io"},
      {"email", "a@b@c.io", "a@b@c.io"},  // not two parts: unchanged
      {"email", "no-at-sign", "no-at-sign"},
      {"sms", "1234", "****1234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(PasswordResetVerifyScreen::maskedIdentifier(c.method, c.identifier), QString(c.shown));
  }
}

// Five rules give one point each: at least 8 characters, an upper-case letter, a lower-case
// letter, a digit, a special character. "abc" has lower case alone and scores 1; "Abcdefg1" has
// everything but a special character and scores 4. The text turns to Medium at 2 and to Strong at
// 4, and the colour changes at the same points.
TEST(PasswordResetRules, StrengthCountsTheRulesThatHold) {
  const QColor red(0xF4, 0x43, 0x36), orange(0xFF, 0x98, 0x00), green(0x4C, 0xAF, 0x50);
  const struct {
    const char* password;
    int strength;
    const char* text;
    QColor color;
  } cases[] = {
      {"", 0, "Weak", red},
      {"abc", 1, "Weak", red},
      {"abcdefgh", 2, "Medium", orange},
      {"Abcdefgh", 3, "Medium", orange},
      {"Abcdefg1", 4, "Strong", green},
      {"Abcdefg1!", 5, "Strong", green},
      {"abc-_def", 2, "Medium", orange},                                     // "-" and "_" are not special characters
      {"\u00C9\u00E9\u0661\u0662\u0663\u0664\u0665\u0666", 1, "Weak", red},  // only A-Z, a-z, 0-9 count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // The accented row decodes to exactly 8 characters, so its single point comes from length; its
    // letters and digits lie outside the ASCII ranges and add nothing.
    const PasswordRules rules = PasswordRules::of(QString::fromUtf8(c.password));
    EXPECT_EQ(rules.strength(), c.strength);
    EXPECT_EQ(PasswordRules::strengthText(rules.strength()), c.text);
    EXPECT_EQ(PasswordRules::strengthColor(rules.strength()), c.color);
  }
  // Each character is tried as a whole password, so the flag can come from nothing else.
  for (const QChar special : QString("!@#$%^&*(),.?\":{}|<>")) {
    EXPECT_TRUE(PasswordRules::of(QString(special)).hasSpecialChar) << QString(special).toStdString();
  }
  // Near misses, the blank and the apostrophe among them. Adding a character to the special set
  // means moving it from this string to the one above.
  for (const QChar other : QString("-_+=~`[]\\/;' ")) {
    EXPECT_FALSE(PasswordRules::of(QString(other)).hasSpecialChar) << QString(other).toStdString();
  }
}

// ---------------------------------------------------------------- method page

TEST_F(ResetScreensTest, TheMethodPageWaitsForAChoice) {
  auto* page = open<PasswordResetMethodScreen>(routes::passwordResetMethod);
  ASSERT_TRUE(page);
  EXPECT_TRUE(texts(page).contains("How would you like to reset your password?"));
  EXPECT_EQ(page->title, "Reset Password");
  QPushButton* next = button(page, "ContinueButton");
  EXPECT_FALSE(next->isEnabled());
  // click() on a disabled button does nothing in Qt, so the depth stays at 2: the "Login" page and
  // this one.
  next->click();
  EXPECT_EQ(navigator->depth(), 2);

  button(page, "EmailOption")->click();
  button(page, "SmsOption")->click();
  // The later choice replaces the earlier one; the two options are never both selected.
  EXPECT_EQ(page->selectedMethod(), QString("sms"));
  // Read as two radio buttons, the chosen one checked.
  for (const auto& [name, checked] : {std::pair{"EmailOption", false}, std::pair{"SmsOption", true}}) {
    // Asks for what a screen reader would be told. The options are push buttons in code, so the
    // radio role and the checked state have to be supplied for them.
    QAccessibleInterface* option = QAccessible::queryAccessibleInterface(button(page, name));
    EXPECT_EQ(option->role(), QAccessible::RadioButton) << name;
    EXPECT_EQ(option->state().checked, checked) << name;
  }
  EXPECT_FALSE(button(page, "EmailOption")->findChild<QLabel*>("OptionCheck")->isVisibleTo(page));
  EXPECT_TRUE(button(page, "SmsOption")->findChild<QLabel*>("OptionCheck")->isVisibleTo(page));
  ASSERT_TRUE(next->isEnabled());
  next->click();
  auto* input = top<PasswordResetInputScreen>();
  ASSERT_TRUE(input);
  // The chosen method travels to the next page as its route argument.
  EXPECT_EQ(input->method, "sms");
  // Back returns one step, with the choice kept.
  button(input, "ResetBackButton")->click();
  // Compared by pointer: the same page object comes back, which is how the choice survives.
  EXPECT_EQ(navigator->top(), page);
  EXPECT_EQ(page->selectedMethod(), QString("sms"));
  button(page, "ResetBackButton")->click();
  EXPECT_EQ(navigator->topName(), "Login");
}

// ---------------------------------------------------------------- identifier page

TEST_F(ResetScreensTest, BadIdentifiersAreRefusedBeforeAnythingIsSent) {
  // The blank check comes before the format check, and it looks at the trimmed text: three spaces
  // count as nothing entered, not as a malformed address. "pat@example" fails for want of a dot in
  // the domain.
  const struct {
    const char* method;
    const char* typed;
    const char* error;
  } cases[] = {
      {"email", "", "Please enter your email address"},
      {"email", "   ", "Please enter your email address"},
      {"email", "@example.org", "Please enter a valid email address"},
      {"email", "pat sample@example.org", "Please enter a valid email address"},
      {"email", "pat@sample@example.org", "Please enter a valid email address"},
      {"email", "pat@example", "Please enter a valid email address"},
      {"sms", "", "Please enter the last 4 digits of your phone number"},
      {"sms", "123", "Please enter exactly 4 digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " '" + c.typed + "'");
    // A new page for each row, so neither typed text nor an error carries over from the row
    // before.
    auto* page = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString(c.method)));
    typeInto(page->identifierField(), c.typed);
    button(page, "SendCodeButton")->click();
    EXPECT_EQ(page->errorMessage(), QString(c.error));
    EXPECT_EQ(labelText(page, "IdentifierError"), QString(c.error));
    // Typing removes the error at once.
    typeInto(page->identifierField(), "1");
    EXPECT_FALSE(page->errorMessage());
    EXPECT_FALSE(page->findChild<QLabel*>("IdentifierError")->isVisibleTo(page));
    navigator->pop();
  }
  // Checked after the whole table: not one row reached the server.
  EXPECT_TRUE(server.journal().isEmpty());

  // The text-message field takes digits only, four at most.
  auto* sms = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("sms")));
  // The digits 1, 2, 3 and 4 are kept, the letters and the dash are dropped, and 5, 6 and 7 no
  // longer fit.
  typeInto(sms->identifierField(), "1a2-b34567");
  EXPECT_EQ(sms->identifierField()->text(), "1234");
}

TEST_F(ResetScreensTest, AnAcceptedRequestOpensTheCodePageWithTheTrimmedAddress) {
  auto* page = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("email")));
  EXPECT_TRUE(texts(page).contains("Enter your email address"));
  // Blanks on both sides are trimmed for the request and for the next page's identifier, while the
  // field itself keeps what was typed, as the check after going back shows.
  typeInto(page->identifierField(), "  " + email() + " ");
  button(page, "SendCodeButton")->click();
  // Read before the event loop runs again, so the answer cannot have been handled yet and the
  // loading state is certain to be seen.
  EXPECT_TRUE(page->isLoading());
  EXPECT_FALSE(button(page, "SendCodeButton")->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return top<PasswordResetVerifyScreen>() != nullptr; }));
  auto* verify = top<PasswordResetVerifyScreen>();
  EXPECT_EQ(verify->method, "email");
  EXPECT_EQ(verify->identifier, email());
  EXPECT_EQ(labelText(verify, "MaskedIdentifier"), "pa***@example.org");
  ASSERT_EQ(requestsTo(server, kRequestPath).size(), 1);
  // The body is compared byte for byte, so the order of the keys and the absence of spaces matter
  // here too.
  EXPECT_EQ(requestsTo(server, kRequestPath)[0].body,
            QByteArray(R"({"method":"email","identifier":")") + email().toUtf8() + "\"}");
  // Back on the identifier page: what was typed is still there, the button usable.
  button(verify, "ResetBackButton")->click();
  EXPECT_EQ(navigator->top(), page);
  EXPECT_EQ(page->identifierField()->text(), "  " + email() + " ");
  EXPECT_TRUE(button(page, "SendCodeButton")->isEnabled());
}

TEST_F(ResetScreensTest, EveryFailedCodeRequestShowsItsTextAndTheButtonComesBack) {
  // Listening without a port number makes the system pick a free one; closing again leaves an
  // address where nobody answers, and connecting to it is refused.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString closed = QString("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  // Lets the slow row run into the client's time limit quickly, well inside the 8000 ms wait
  // further down.
  HttpClient::setDefaultTimeoutMs(400);
  struct Case {
    const char* name;
    std::optional<sample::Reply> reply;  // none: the back end is down
    const char* shown;
  };
  // The text shown depends on the kind of failure. A 429 has a fixed text even with an empty body,
  // a 500 shows the server's "error" field when there is one, and a 500 with an HTML page falls
  // back to a general text. A 200 that cannot be parsed counts as a failure as well.
  const Case cases[] = {
      {"down", std::nullopt, "Network error occurred"},
      {"slow", sample::Reply{200, "{}", {}, 3000, false}, "Network error occurred"},
      {"too many", sample::Reply::json(429, Json::object()), "Too many attempts. Please try again later."},
      {"server error", sample::Reply::json(500, Json{{"error", "Reset is switched off"}}), "Reset is switched off"},
      {"server error page", sample::Reply::text(500, "<h1>Internal Server Error</h1>"),
       "An error occurred. Please try again."},
      {"200 not JSON", sample::Reply::text(200, "ok"), "An unexpected error occurred"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous row scripted, so that it cannot answer this row's request.
    server.clearScripts();
    // Set on every row, since the first row points the client at the closed port and the others
    // need the real server back.
    webContext().environment().setApiBaseUrl(c.reply ? server.baseUrl() : closed);
    if (c.reply) server.script("POST", kRequestPath, *c.reply);
    auto* page = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("sms")));
    typeInto(page->identifierField(), "0187");
    button(page, "SendCodeButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }, 8000));
    EXPECT_EQ(page->errorMessage(), QString(c.shown));
    EXPECT_EQ(labelText(page, "IdentifierError"), QString(c.shown));
    EXPECT_TRUE(button(page, "SendCodeButton")->isEnabled());
    // After a failure the patient can try again without retyping.
    EXPECT_EQ(page->identifierField()->text(), "0187");
    EXPECT_EQ(navigator->top(), page);
    if (QString(c.name) == "too many") grab("reset-identifier-refused");
    navigator->pop();
  }
}

TEST_F(ResetScreensTest, AnAnswerAfterThePageWasLeftOpensNothing) {
  // A back end that takes the request and keeps it waiting: it sees the request made,
  // and its connection closed when the page goes.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  QByteArray received;
  // Turns null by itself if the socket is deleted, so the check near the end of the test cannot
  // touch a dead object.
  QPointer<QTcpSocket> connection;
  bool hungUp = false;
  QObject::connect(&probe, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = probe.nextPendingConnection()) {
      connection = socket;
      // The pointer is captured by value because the loop variable is gone by the time data
      // arrives. Naming the socket as context ends the connection together with it.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] { received += socket->readAll(); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [&] { hungUp = true; });
    }
  });
  webContext().environment().setApiBaseUrl(QString("http://127.0.0.1:%1").arg(probe.serverPort()));
  auto* page = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("sms")));
  typeInto(page->identifierField(), "0187");
  button(page, "SendCodeButton")->click();
  // Waits until the body has come through, so the page is left while its request is truly under
  // way and not before it was sent.
  ASSERT_TRUE(waitUntil([&] { return received.contains("0187"); }));
  EXPECT_TRUE(received.startsWith("POST " + kRequestPath.toUtf8() + " ")) << received.toStdString();
  EXPECT_TRUE(page->isLoading());

  QPointer<PasswordResetInputScreen> guard(page);
  navigator->pop();
  // Deletion through deleteLater waits for a DeferredDelete event, which processEvents alone may
  // leave in the queue. Sending it here makes the page go now, so the null check below is not a
  // matter of timing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  // The page going away has to end its request too; the server notices that as a closed
  // connection.
  EXPECT_TRUE(waitUntil([&] { return hungUp; }, 5000)) << "the request ran on after its page went";
  // An answer that would open the code page finds nobody to take it.
  if (connection && connection->state() == QAbstractSocket::ConnectedState) {
    // Reached when the connection is still open at this point. The stated length of 16 matches the
    // JSON body byte for byte, so a client still listening would take it as a complete answer.
    connection->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n\r\n"
        "{\"success\":true}");
  }
  // Leaves time for a late answer to open a page, which the depth check below would catch.
  QTest::qWait(300);
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_EQ(navigator->topName(), "Login");
}

// ---------------------------------------------------------------- code page

class CodePageTest : public ResetScreensTest {
 protected:
  // Opens the code page directly, without asking for a code first. A code entered here is
  // therefore refused unless the test has requested one itself.
  PasswordResetVerifyScreen* openCodePage() {
    auto* page = open<PasswordResetVerifyScreen>(routes::passwordResetVerify,
                                                 std::any(PasswordResetCodeArguments{"email", email()}));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(waitUntil([&] { return page->codeBoxes()[0]->hasFocus(); }));
    return page;
  }
  // Null when the focus is on something other than a line edit, or nowhere.
  QLineEdit* focused() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
  // Reads the code out of a recorded verification request; the index counts those requests from 0.
  QString sentCode(int index) const {
    const auto sent = requestsTo(server, kVerifyPath);
    return QString::fromStdString(Json::parse(sent.at(index).body.toStdString()).at("resetCode").get<std::string>());
  }
};

TEST_F(CodePageTest, TypingMovesFromBoxToBoxAndTheSixthDigitSends) {
  auto* page = openCodePage();
  const auto& boxes = page->codeBoxes();
  EXPECT_TRUE(texts(page).contains("We sent a 6-digit code to"));
  typeInto(focused(), "x");  // letters do not go in
  EXPECT_EQ(boxes[0]->text(), "");
  // Stops after five digits: the sixth box then has the focus but is empty, so nothing has been
  // sent yet.
  for (int i = 0; i < 5; ++i) {
    typeInto(focused(), QString::number(i + 1));
    EXPECT_EQ(boxes[i]->text(), QString::number(i + 1));
    EXPECT_EQ(focused(), boxes[i + 1]) << "after digit " << i + 1;
  }
  // Deleting goes back one box at a time.
  QTest::keyClick(focused(), Qt::Key_Backspace);  // box 6 is empty: nothing changes
  EXPECT_EQ(focused(), boxes[5]);
  boxes[5]->setFocus();
  // The key is delivered to the fifth box although the sixth has the focus. It empties that box
  // and puts the focus on the one before it, so the next Backspace can go to the focused box
  // again.
  QTest::keyClick(boxes[4], Qt::Key_Backspace);
  EXPECT_EQ(boxes[4]->text(), "");
  EXPECT_EQ(focused(), boxes[3]);
  QTest::keyClick(focused(), Qt::Key_Backspace);
  EXPECT_EQ(boxes[3]->text(), "");
  EXPECT_EQ(focused(), boxes[2]);
  // Digits 4 and 5 were deleted, which leaves 1, 2 and 3 in the first three boxes.
  EXPECT_EQ(page->_code(), "123");

  // "Verify Code" with fewer than six digits sends nothing.
  button(page, "VerifyCodeButton")->click();
  EXPECT_EQ(page->errorMessage(), QString("Please enter all 6 digits"));
  grab("reset-code-incomplete");
  EXPECT_TRUE(requestsTo(server, kVerifyPath).isEmpty());

  typeInto(boxes[3], "4");
  // A digit typed into a box takes the message away, as on the identifier page.
  EXPECT_FALSE(page->errorMessage());
  typeInto(boxes[4], "5");
  typeInto(boxes[5], "6");
  // Sent at once, without the button; the boxes take nothing while it runs.
  EXPECT_TRUE(page->isLoading());
  // Read-only while the request runs, so the digits cannot change under a code that is already on
  // its way.
  EXPECT_TRUE(boxes[0]->isReadOnly());
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
  // Exactly one request: neither the incomplete attempt nor the automatic sending added a second.
  ASSERT_EQ(requestsTo(server, kVerifyPath).size(), 1);
  // The 1, 2 and 3 left from before together with the 4, 5 and 6 typed just now, in box order.
  EXPECT_EQ(sentCode(0), "123456");
  // The back end refused it (no code was asked for): its text, the boxes emptied, focus on the first.
  EXPECT_EQ(page->errorMessage(), QString("Invalid or expired code"));
  EXPECT_EQ(labelText(page, "VerifyError"), "Invalid or expired code");
  EXPECT_EQ(page->_code(), "");
  EXPECT_EQ(focused(), boxes[0]);
  EXPECT_FALSE(boxes[0]->isReadOnly());
  grab("reset-code-refused");
}

TEST_F(CodePageTest, APastedCodeFillsAllSixBoxes) {
  auto* page = openCodePage();
  const auto& boxes = page->codeBoxes();
  // Not a code: nothing changes.
  QGuiApplication::clipboard()->setText("12ab56");
  // Six characters, but two are letters, so the paste is turned down as a whole and the digits in
  // it are not picked out.
  QTest::keyClick(boxes[0], Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(page->_code(), "");
  QGuiApplication::clipboard()->setText("1234567");
  // Seven digits are one too many; the paste is refused and not cut down to six.
  QTest::keyClick(boxes[0], Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(page->_code(), "");
  // A few digits fill from the box pasted into.
  QGuiApplication::clipboard()->setText("78");
  QTest::keyClick(boxes[2], Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(boxes[2]->text(), "7");
  EXPECT_EQ(boxes[3]->text(), "8");
  EXPECT_EQ(focused(), boxes[4]);
  // Two filled boxes out of six do not set off the sending.
  EXPECT_TRUE(requestsTo(server, kVerifyPath).isEmpty());

  // A whole code (blanks around it do not matter) fills every box, wherever it goes, and is sent.
  QGuiApplication::clipboard()->setText(" 654 321\n");
  // Pasted into the fifth box, yet the code starts at the first and overwrites the 7 and 8 left
  // there by the partial paste. Without its blanks the text is 654321.
  QTest::keyClick(boxes[4], Qt::Key_V, Qt::ControlModifier);
  // Has to be checked before the event loop runs: the server will refuse this code, and a refusal
  // empties the boxes. Box i holds 6 - i, so the first shows 6 and the last 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(boxes[i]->text(), QString::number(6 - i));
  ASSERT_TRUE(waitUntil([&] { return requestsTo(server, kVerifyPath).size() == 1 && !page->isLoading(); }));
  EXPECT_EQ(sentCode(0), "654321");
}

TEST_F(CodePageTest, AGoodCodeOpensTheNewPasswordPageAndResendIsOffered) {
  auto svc = makePasswordResetService();
  // Asks for a code outside the page, so the server has one on record. A reply without "success"
  // counts as false and stops the test.
  ASSERT_EQ(run(svc.requestPasswordReset(email(), "email")).value("success", false), true);
  auto* page = openCodePage();
  // A new code: the green notice, the boxes as they were.
  typeInto(focused(), "9");
  button(page, "ResendButton")->click();
  EXPECT_FALSE(button(page, "ResendButton")->isEnabled());
  // Resending blocks verification too, so the two requests cannot overlap.
  EXPECT_FALSE(button(page, "VerifyCodeButton")->isEnabled());
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
  ASSERT_TRUE(Snackbar::current(page));
  EXPECT_EQ(Snackbar::current(page)->text(), "A new code has been sent");
  EXPECT_EQ(page->codeBoxes()[0]->text(), "9");
  // One code from the service call at the start and one from the resend button.
  EXPECT_EQ(codes.size(), 2);
  grab("reset-code-resent");

  QGuiApplication::clipboard()->setText(lastCode());
  // The pasted code replaces the 9 in the first box, and the full set is sent without a click.
  QTest::keyClick(page->codeBoxes()[0], Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return top<PasswordResetNewScreen>() != nullptr; }));
  // "Login", the code page and the new-password page. The code page stays underneath, which is why
  // the back button below returns to it.
  EXPECT_EQ(navigator->depth(), 3);

  // Resend refused, or failing outright.
  button(top<PasswordResetNewScreen>(), "ResetBackButton")->click();
  ASSERT_EQ(navigator->top(), page);
  server.script("POST", kRequestPath, sample::Reply::json(429, Json::object()));
  button(page, "ResendButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
  EXPECT_EQ(page->errorMessage(), QString("Too many attempts. Please try again later."));
  server.script("POST", kRequestPath, sample::Reply::text(502, "Bad gateway"));
  button(page, "ResendButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
  // A reply that is not JSON gets the page's own text for a failed resend, while the 429 before it
  // had the text about too many attempts.
  EXPECT_EQ(page->errorMessage(), QString("Failed to resend code. Please try again."));
  // A verification that fails outright keeps the digits.
  server.script("POST", kVerifyPath, sample::Reply::text(500, "oops"));
  QGuiApplication::clipboard()->setText("111111");
  QTest::keyClick(page->codeBoxes()[0], Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->errorMessage(); }));
  EXPECT_EQ(page->errorMessage(), QString("An error occurred. Please try again."));
  // Unlike a refused code, which empties the boxes, a server failure says nothing about the
  // digits, so they stay for another try.
  EXPECT_EQ(page->_code(), "111111");
}

// ---------------------------------------------------------------- new-password page

TEST_F(ResetScreensTest, WeakOrDifferingPasswordsAreRefusedBeforeAnythingIsSent) {
  // The rows follow the order of the checks: empty, too short, confirmation missing, then not
  // equal. "abcdefg" has 7 characters, one short of the limit. The comparison minds case and a
  // trailing blank, so passwords are not trimmed as addresses are.
  const struct {
    const char* password;
    const char* confirmation;
    const char* error;
  } cases[] = {
      {"", "", "Please enter a password"},
      {"abcdefg", "abcdefg", "Password must be at least 8 characters"},
      {"abcdefgh", "", "Please confirm your password"},
      {"Abcdefgh", "abcdefgh", "Passwords do not match"},
      {"abcdefgh", "abcdefgh ", "Passwords do not match"},
  };
  // The route argument is the reset token that later goes out with the new password. One page
  // serves the whole table, so each row also has to replace the message of the one before.
  auto* page = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    page->passwordField()->setText(c.password);
    page->confirmPasswordField()->setText(c.confirmation);
    button(page, "ResetPasswordButton")->click();
    EXPECT_EQ(page->errorMessage(), QString(c.error));
    EXPECT_EQ(labelText(page, "NewPasswordError"), QString(c.error));
  }
  grab("reset-new-password-refused");
  typeInto(page->confirmPasswordField(), "x");
  EXPECT_FALSE(page->errorMessage());
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST_F(ResetScreensTest, StrengthAndRulesFollowTheTypedPassword) {
  auto* page = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
  EXPECT_FALSE(page->strengthBlock()->isVisibleTo(page));
  typeInto(page->passwordField(), "abc");
  EXPECT_TRUE(page->strengthBlock()->isVisibleTo(page));
  EXPECT_EQ(page->strengthLabel()->text(), "Weak");
  // Typed on after "abc", making "abcdefG1": 8 characters with lower case, upper case and a digit.
  // Four rules hold, enough for Strong without a special character.
  typeInto(page->passwordField(), "defG1");
  EXPECT_EQ(page->strengthLabel()->text(), "Strong");
  // Each rule's row carries its state in a dynamic property named "met", found here through the
  // row's object name.
  const auto met = [&](const char* rule) { return page->findChild<QWidget*>(rule)->property("met").toBool(); };
  EXPECT_TRUE(met("RuleMinLength"));
  EXPECT_TRUE(met("RuleUpperCase"));
  EXPECT_TRUE(met("RuleLowerCase"));
  EXPECT_TRUE(met("RuleDigit"));
  EXPECT_FALSE(met("RuleSpecialChar"));
  // Hidden as typed, shown after the eye.
  EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
  button(page, "NewPasswordEye")->click();
  EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Normal);
  // Each field has its own eye; showing the new password leaves the confirmation hidden.
  EXPECT_EQ(page->confirmPasswordField()->echoMode(), QLineEdit::Password);
  grab("reset-new-password-strength");
  page->passwordField()->clear();
  EXPECT_FALSE(page->strengthBlock()->isVisibleTo(page));
}

// The strength list appears under the new password without moving the fields and the
// button below it (nor back when the password is cleared).
TEST_F(ResetScreensTest, TheFormStaysInPlaceWhenTheStrengthListAppears) {
  auto* page = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
  // Has pending layout work done at once, so the positions noted below are final and not those of
  // a half-arranged page.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Measured in window coordinates: a shift of any container around the field would show up as
  // well, not just a move within its direct parent.
  const auto where = [&](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
  QWidget* confirm = page->confirmPasswordField();
  QWidget* reset = button(page, "ResetPasswordButton");
  const QRect confirmBefore = where(confirm);
  const QRect resetBefore = where(reset);
  const QRect fieldBefore = where(page->passwordField());
  // One character brings the list up with a single rule met; "abcDEF12!" meets all five. The room
  // kept for the list has to suffice in both states.
  for (const char* typed : {"a", "abcDEF12!"}) {
    SCOPED_TRACE(typed);
    page->passwordField()->setText(typed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(page->strengthBlock()->isVisibleTo(page));
    EXPECT_EQ(where(confirm), confirmBefore);
    EXPECT_EQ(where(reset), resetBefore);
    EXPECT_EQ(where(page->passwordField()), fieldBefore);
    // The list fits in the room kept for it, above the confirmation.
    EXPECT_LE(where(page->strengthBlock()).bottom(), confirmBefore.top());
  }
  page->passwordField()->clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(where(confirm), confirmBefore);
}

// Each page grabbed with the focus on its first control after the back arrow, in both
// themes.
TEST_F(ResetScreensTest, FocusShowsOnEveryPageInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    // The theme is set before the pages of this round are built.
    activeColorTheme = theme;
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    const struct {
      QString route;
      std::any arguments;
      QString file;
    } pages[] = {
        {routes::passwordResetMethod, {}, "reset-focus-method-"},
        {routes::passwordResetInput, std::any(QString("email")), "reset-focus-identifier-"},
        {routes::passwordResetNew, std::any(QString("rt")), "reset-focus-new-password-"},
    };
    for (const auto& p : pages) {
      SCOPED_TRACE(p.route.toStdString());
      // Pushed without the typed helper, because the three pages have different classes and
      // QWidget is all that is needed here.
      QWidget* page = Routes::push(navigator, p.route, p.arguments);
      QCoreApplication::processEvents();
      // Starts from the back arrow and then sends a real Tab, so the ring appears as it would for
      // someone using the keyboard.
      page->findChild<QWidget*>("ResetBackButton")->setFocus(Qt::TabFocusReason);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focused = QApplication::focusWidget();
      ASSERT_TRUE(focused && page->isAncestorOf(focused));
      // The ring must sit on the very widget that has the focus, not on the back arrow it came
      // from.
      EXPECT_EQ(FocusRing::ringedWidget(), focused);
      grab(p.file + suffix);
      navigator->pop();
    }
  }
}

TEST_F(ResetScreensTest, FailedResetsShowTheirTextAndKeepWhatWasTyped) {
  // A server text under "error" is shown as it is, a refusal without one gets the page's own
  // wording, and a reply that is not JSON gets the general message.
  const struct {
    const char* name;
    sample::Reply reply;
    const char* shown;
  } cases[] = {
      {"expired token",
       sample::Reply::json(400, Json{{"error", "Invalid or expired reset token. Please request a new code."}}),
       "Invalid or expired reset token. Please request a new code."},
      {"refused without text", sample::Reply::json(403, Json::object()), "Failed to reset password"},
      {"server error page", sample::Reply::text(500, "<html></html>"), "An error occurred. Please try again."},
  };
  auto* page = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("POST", kResetPath, c.reply);
    // Set again for every row, although a failed reset is expected to leave both fields alone.
    page->passwordField()->setText("abcdefgh");  // weak, but long enough: it is sent
    page->confirmPasswordField()->setText("abcdefgh");
    button(page, "ResetPasswordButton")->click();
    EXPECT_TRUE(page->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->errorMessage(), QString(c.shown));
    EXPECT_TRUE(button(page, "ResetPasswordButton")->isEnabled());
    EXPECT_EQ(page->passwordField()->text(), "abcdefgh");
    EXPECT_FALSE(page->successDialog());
  }
  // The token from the route argument goes out unchanged beside the password. The confirmation is
  // compared on the page and is not part of the request.
  EXPECT_EQ(requestsTo(server, kResetPath).last().body, R"({"resetToken":"rt","newPassword":"abcdefgh"})");
}

TEST_F(ResetScreensTest, AResetWithoutATokenPairEndsOnTheSignInPage) {
  const Json pair = account->mintTokens();
  // One reply has no token at all, the other has one half of the pair. Either way the patient is
  // not signed in and is asked to do so.
  for (const Json& reply : {Json{{"message", "Done"}}, Json{{"token", pair["token"]}}}) {
    SCOPED_TRACE(reply.dump());
    // Two more pages go underneath, as in a real reset, so that "OK" has to clear three pages at
    // once to get back to depth 1.
    Routes::push(navigator, routes::passwordResetMethod);
    Routes::push(navigator, routes::passwordResetInput, std::any(QString("email")));
    auto* page = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
    server.script("POST", kResetPath, sample::Reply::json(200, reply));
    page->passwordField()->setText("Abcdefg1");
    page->confirmPasswordField()->setText("Abcdefg1");
    button(page, "ResetPasswordButton")->click();
    ASSERT_TRUE(waitUntil([&] { return page->successDialog() != nullptr; }));
    PasswordResetSuccessDialog* dialog = page->successDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(labelText(dialog, "SuccessContent"),
              "Your password has been reset successfully. Please log in with your new password.");
    // Escape does not close it; only "OK" does.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    grabToPng(dialog, "reset-success-sign-in");
    dialog->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_EQ(navigator->topName(), "Login");
    // The lone token in the second reply must not count as a signed-in session.
    EXPECT_FALSE(webContext().isValidContext());
  }
}

// ---------------------------------------------------------------- both themes

TEST_F(ResetScreensTest, EveryPageIsGrabbedInBothThemes) {
  for (const ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    // The success dialog of the previous round was a window of its own, so this one is made active
    // again before focus is needed.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    auto* method = open<PasswordResetMethodScreen>(routes::passwordResetMethod);
    grab("reset-method-" + suffix);
    method->select("email");
    grab("reset-method-chosen-" + suffix);
    auto* input = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("email")));
    typeInto(input->identifierField(), "pat@");
    // "pat@" is no valid address, so the click produces the error to be pictured and opens no
    // page.
    button(input, "SendCodeButton")->click();
    grab("reset-identifier-" + suffix);
    // Opened on top of the earlier pages without going back. The stack grows to six, and the "OK"
    // at the end of the round clears it.
    auto* sms = open<PasswordResetInputScreen>(routes::passwordResetInput, std::any(QString("sms")));
    typeInto(sms->identifierField(), "01");
    grab("reset-identifier-sms-" + suffix);
    auto* code = open<PasswordResetVerifyScreen>(routes::passwordResetVerify,
                                                 std::any(PasswordResetCodeArguments{"sms", "0187"}));
    ASSERT_TRUE(waitUntil([&] { return code->codeBoxes()[0]->hasFocus(); }));
    typeInto(code->codeBoxes()[0], "4");
    // Two digits of six: the picture shows a partly filled code, and nothing is sent.
    typeInto(code->codeBoxes()[1], "2");
    grab("reset-code-" + suffix);
    auto* fresh = open<PasswordResetNewScreen>(routes::passwordResetNew, std::any(QString("rt")));
    typeInto(fresh->passwordField(), "Sample-1");
    typeInto(fresh->confirmPasswordField(), "Sample-2");
    // The passwords differ in their last character, so the page refuses them and the picture shows
    // the message together with the strength list.
    button(fresh, "ResetPasswordButton")->click();
    grab("reset-new-password-" + suffix);
    // A short window: the page scrolls.
    ASSERT_TRUE(window->resize(800, 420));
    grab("reset-new-password-short-" + suffix);
    ASSERT_TRUE(window->resize(800, 760));
    // An empty object holds no token pair, so this reset ends on the sign-in page and leaves no
    // session behind for the next round.
    server.script("POST", kResetPath, sample::Reply::json(200, Json::object()));
    fresh->confirmPasswordField()->setText("Sample-1");
    button(fresh, "ResetPasswordButton")->click();
    ASSERT_TRUE(waitUntil([&] { return fresh->successDialog() != nullptr; }));
    QTest::qWait(50);
    grabToPng(fresh->successDialog(), "reset-success-dialog-" + suffix);
    fresh->successDialog()->okButton()->click();
    // Back at the bottom page, so the second theme starts from the same stack as the first.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
  }
}

}  // namespace
