#include "chrome/chrome.h"
#include "window/app.h"

namespace tessaly::chrome {

namespace {

constexpr char16_t kBackspace = 8;

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

} // namespace

char16_t Valitext(window::App& app, char16_t keyIn, TextView validateString, bool editable)
{
    // The allowed list in upper case; a box that is not "editable" lets Backspace through, so
    // its user can still delete (every caller passes false).
    Text allowed;
    allowed.reserve(validateString.size() + 1);
    for (char16_t c : validateString)
        allowed.push_back(Upper(c));
    if (!editable)
        allowed.push_back(kBackspace);
    if (allowed.find(Upper(keyIn)) != Text::npos)
        return keyIn;
    app.os.sound.beep(2500, 100);
    return 0;
}

bool AcceptInsertion(window::App& app, const window::TextBox& box, TextView text)
{
    const TextView filter = box.keyFilter();
    const bool breaksAllowed = box.multiLine() && filter.empty();
    for (char16_t c : text) {
        const bool lineBreak = c == u'\r' || c == u'\n';
        if (lineBreak ? !breaksAllowed
                      : (!filter.empty() && Text(filter).find(Upper(c)) == Text::npos &&
                         Text(filter).find(c) == Text::npos)) {
            app.os.sound.beep(2500, 100);
            return false;
        }
    }
    return true;
}

} // namespace tessaly::chrome
