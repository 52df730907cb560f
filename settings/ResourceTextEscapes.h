// Texts as the resource compiler reads them. A value in strings.xml and a
// string attribute of the manifest are XML first (&amp;, &lt;, …) and then
// the compiler's own escapes: a backslash takes the next character as it is
// (\' \" \\ \@ \?) or stands for one (\n, \t, \uXXXX); a leading @ or ? would
// make a reference; in strings.xml an unescaped ' is an error, an unescaped "
// opens or closes a stretch whose blanks are kept, and elsewhere runs of
// blanks shrink to one and blanks at either end are dropped.
//
// The writers below give the text that the compiler reads back as exactly
// the value given; the readers give the value of a text as the compiler (and
// apktool's unpack, which writes such texts) means it.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The content of a <string> element that holds `value`.
Text stringResourceText(TextView value);
// The value of a <string> element's content (markup inside it is dropped).
Text stringResourceValueOf(TextView content);

// An attribute value (between its double quotes) that holds `value`.
Text manifestAttributeText(TextView value);
// The value of an attribute value as written between its quotes.
Text manifestAttributeValueOf(TextView written);

}  // namespace pendrok
