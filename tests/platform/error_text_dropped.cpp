// A routine's ErrorText dropped by its caller: the compiler must refuse
// this file under -Werror=unused-result, and take it with ANSWER_LOOKED_AT,
// where the caller looks at the answer (error_text_test.sh).
#include "platform/error_text.hpp"

using zelmor::ErrorText;

ErrorText check_count(int count) { return count > 0 ? ErrorText() : ErrorText("the count must be positive"); }

int main() {
#ifdef ANSWER_LOOKED_AT
    return check_count(1).empty() ? 0 : 1;
#else
    check_count(1);
    return 0;
#endif
}
