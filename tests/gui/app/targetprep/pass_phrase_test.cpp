// The TCP pass phrase in the link's login: the dialog comes up when the
// loader challenges, its phrase's digest answers the challenge, a kept
// phrase is not asked again, a cancel aborts the open without an answer,
// and the phrase never outlives its digest unless it is kept.
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/link/connection.h"
#include "compcore/link/ethernet_connection.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/pass_phrase.h"
#include "gui/app/targetprep/pass_phrase_dialog.h"
#include "platform/md5/md5.h"

#include <string>

namespace {

// Each test gives the simulated board a login phrase, scripts the dialog and opens the link with
// passPhraseDigest as the source of the answer. The outcome is read from three sides: the message
// number from open(), the board's verdict from waitLogin(), and what gTCPPassPhraseControl still
// holds. A DialogScript has to be alive before open() runs, because it is what fills and ends the
// dialog. After an open that succeeded, a second one in the same test goes through close() first.
constexpr char kAbcDigest[] = "900150983cd24fb0d6963f7d28e17f72";

std::string digestHex(const uint8_t* digest)
{
    // The digest comes as a bare pointer, so its length rests on kPassPhraseDigestSize alone.
    return hexOf(std::vector<uint8_t>(digest, digest + kPassPhraseDigestSize));
}

// Hashes the text directly, past the controller and the dialog, so the expected value does not
// depend on the phrase they hold.
std::string md5Hex(const std::string& text)
{
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
    MD5Final(&context);
    return digestHex(context.digest);
}

// What the user does in the dialog.
struct Answer {
    std::string phrase;
    bool keep = false;
    bool cancel = false;
    UINT delayMs = 0;   // the dialog stays up this long before the click
};

// The timer's id is also the button's id, so the click needs no other state.
void CALLBACK clickLater(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    // A window timer repeats until it is killed; without this the click would be posted again each
    // period.
    KillTimer(dialog, id);
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

std::function<void(TDialog&)> answering(const Answer& answer)
{
    // The answer is captured by copy: callers pass temporaries that are gone by the time a dialog
    // comes up.
    return [answer](TDialog& dialog) {
        HWND box = dialog.GetHandle();
        SetDlgItemTextA(box, cDlgTCPPassPhrase::kPhraseEdit, answer.phrase.c_str());
        CheckDlgButton(box, cDlgTCPPassPhrase::kKeepBox, answer.keep ? BST_CHECKED : BST_UNCHECKED);
        const UINT button = answer.cancel ? IDCANCEL : IDOK;
        // Both ways deliver the click through the message queue, so the set-up hook has returned
        // before the dialog ends.
        if (answer.delayMs)
            SetTimer(box, button, answer.delayMs, clickLater);
        else
            PostMessageA(box, WM_COMMAND, button, 0);
    };
}

class PassPhraseTest : public TargetPrepTest {
protected:
    void SetUp() override
    {
        TargetPrepTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        board.setChallenge("random");
    }

    // Opens the link as the IDE does; the message number of a failure, 0.
    uint32_t open(int32_t timeoutMs = 30000)
    {
        try {
            // The function is handed over, not a digest, so the user is asked only if the login
            // calls for one.
            tcOpenConnection(window->GetHandle(), tcpOptions(timeoutMs), 1, passPhraseDigest);
        } catch (const xErr& error) {
            return error.messageNumber();
        }
        return 0;
    }
    // Closes the link and waits until the board has seen it.
    void close()
    {
        // Counted before the close; read afterwards, it could already include this close, and the
        // wait would be for one that never comes.
        const int closed = board.stats().closed;
        tcCloseConnection();
        EXPECT_TRUE(board.waitClosed(closed + 1));
    }
    // Counts from the board's first frame, so the answers of earlier links in the same test are
    // included.
    size_t answers() { return framesOf(kLinkDbg, kDbgChallengeAnswer).size(); }
};

TEST_F(PassPhraseTest, TheDigestOfThePhraseAnswersTheChallenge)
{
    board.setLogin(1, "abc");
    HWND edit = nullptr;
    LONG style = 0;
    LRESULT limit = 0;
    HWND focus = nullptr;
    // The edit control exists only while the dialog is up, so its properties are noted here and
    // checked after the open.
    DialogScript script([&](TDialog& dialog) {
        EXPECT_STREQ(dialog.TemplateName(), "DIALOG_TCPPASS");
        edit = GetDlgItem(dialog.GetHandle(), cDlgTCPPassPhrase::kPhraseEdit);
        style = GetWindowLongA(edit, GWL_STYLE);
        limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
        focus = GetFocus();
        answering({"abc"})(dialog);
    });
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_EQ(script.shown, 1);
    EXPECT_TRUE(style & ES_PASSWORD) << "the phrase is not shown as typed";
    EXPECT_EQ(limit, 255);
    EXPECT_EQ(focus, edit);
    EXPECT_STREQ(gTCPPassPhraseControl.phrase(), "") << "a phrase not kept is wiped after its digest";
    EXPECT_FALSE(gTCPPassPhraseControl.kept());
}

TEST_F(PassPhraseTest, AKeptPhraseIsAskedOnceForEveryChallengeOfTheRun)
{
    board.setLogin(1, "abc");
    DialogScript script(answering({"abc", true}));
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(board.waitLogin(), "ok");
    close();
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(answers(), 2u);
    EXPECT_EQ(digestHex(passPhraseDigest()), kAbcDigest);
    // The script is still installed, so a dialog raised by the extra digest call would have made
    // this 2.
    EXPECT_EQ(script.shown, 1);
}

TEST_F(PassPhraseTest, AKeptPhraseTheBoardRefusedIsForgottenAndTheNextChallengeAsksAgain)
{
    board.setLogin(1, "abc");
    {
        // The block ends this script before the next is built. Scripts share globals, and a
        // destructor running later would clear those of its successor.
        DialogScript wrong(answering({"abd", true}));
        EXPECT_NE(open(), 0u);
        EXPECT_EQ(board.waitLogin(), "bad");
        EXPECT_EQ(wrong.shown, 1);
    }
    EXPECT_FALSE(gTCPPassPhraseControl.kept()) << "a refused phrase is no phrase to keep";
    EXPECT_STREQ(gTCPPassPhraseControl.phrase(), "");
    DialogScript right(answering({"abc", true}));
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(right.shown, 1) << "the next challenge asks again";
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_TRUE(gTCPPassPhraseControl.kept());
}

TEST_F(PassPhraseTest, ACancelAfterAnEarlierPhraseAbortsTheOpenWithoutAnAnswer)
{
    board.setLogin(1, "abc");
    {
        DialogScript first(answering({"abc"}));
        EXPECT_EQ(open(), 0u);
        EXPECT_EQ(board.waitLogin(), "ok");
    }
    close();
    // The first login already sent an answer, so the cancel is measured against this count and not
    // against 0.
    const size_t before = answers();
    Answer cancel;
    cancel.cancel = true;
    DialogScript second(answering(cancel));
    EXPECT_EQ(open(), 5163u) << "the open ends aborted";
    EXPECT_EQ(second.shown, 1);
    EXPECT_EQ(answers(), before) << "no answer goes out";
    EXPECT_FALSE(gTCPPassPhraseControl.entered());
}

TEST_F(PassPhraseTest, APhraseOf255CharactersIsTakenWhole)
{
    // 255 is the edit's text limit, so this is the longest phrase that can be typed. It is kept so
    // that it can still be compared after the login.
    const std::string phrase(255, 'q');
    board.setLogin(1, phrase);
    DialogScript script(answering({phrase, true}));
    EXPECT_EQ(open(), 0u);
    EXPECT_EQ(board.waitLogin(), "ok");
    EXPECT_EQ(std::string(gTCPPassPhraseControl.phrase()), phrase);
    EXPECT_EQ(digestHex(passPhraseDigest()), md5Hex(phrase));
}

TEST_F(PassPhraseTest, TheLoginWaitsForADialogThatOutlastsTheResponseTimeOut)
{
    board.setLogin(1, "abc");
    Answer slow{"abc"};
    // Three times the 1000 ms response time-out given to open(), so the login would fail if the
    // user's time counted against it.
    slow.delayMs = 3000;
    DialogScript script(answering(slow));
    EXPECT_EQ(open(1000), 0u);
    EXPECT_EQ(board.waitLogin(), "ok");
}

} // namespace
