// The scenario programs.
#include "tests/e2e/programs.h"

#include "gui/textwin/text_position.h"

#include <sstream>

const char kBlinkProgram[] = R"(/* blink: a light toggled in a counted loop */
int count;
int lit;

void say(char *text)
{
    while (*text)
        putchar(*text++);
}

int toggle(int state)
{
    if (state)                                  /* toggle */
        return 0;
    return 1;
}

int main()
{
    int k;
    count = 0;                                  /* first */
    lit = 0;
    say("blink\r\n");                           /* hello */
    for (k = 0; k < 100; k++) {
        count = count + 1;                      /* loop */
        lit = toggle(lit);                      /* call */
        *(int *)0xB000 = count;                 /* store */
    }
    *(int *)0xB002 = getchar();                 /* key1 */
    *(int *)0xB004 = getchar();                 /* key2 */
    return 0;
}
)";

// The first call leaves 12 / 3 = 4 at 0xB000, a word that the failing second call does not touch.
const char kDivideProgram[] = R"(/* divide: a checked division by zero */
int zero;

int quotient(int a, int b)
{
    if (b == 0)
        kitRuntimeError(230);                   /* error */
    return a / b;
}

int main()
{
    int q;
    zero = 0;                                   /* first */
    q = quotient(12, 3);
    *(int *)0xB000 = q;
    q = quotient(5, zero);                      /* divide */
    *(int *)0xB002 = q;
    return 0;
}
)";

// The round with i = 4 stores past table[3], the last element; 0xB000 becomes 1 only after the
// loop.
const char kIndexProgram[] = R"(/* index: a loop that runs one past its array's end */
int table[4];

int main()
{
    int i;
    *(int *)0xB000 = 0;                         /* first */
    for (i = 0; i <= 4; i++)
        table[i] = i + 1;                       /* store */
    *(int *)0xB000 = 1;
    return 0;
}
)";

const char kBrokenProgram[] = R"(/* broken: two undeclared names */
int main()
{
    int k;
    k = 0;                                      /* first */
    k = missing1;                               /* error one */
    k = 2;
    k = missing2;                               /* error two */
    return k;
}
)";

int lineOf(const char* source, const std::string& marker)
{
    std::istringstream lines(source);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (line.find(marker) != std::string::npos)
            return number;
    return 0;
}

std::uint32_t statementPosition(const char* source, const std::string& marker)
{
    std::istringstream lines(source);
    std::string line;
    for (int number = 0; std::getline(lines, line); ++number)
        if (line.find(marker) != std::string::npos)
            return textPosition(number, static_cast<int>(line.find_first_not_of(' ')));
    return 0;
}
