// zelmor.wasm: the game in a web page, on the browser backend.
#include "flow/sequence.hpp"
#include "platform/platform.hpp"
#include "platform/web/web_backend.hpp"

int main() {
    use_web_backend();
    end_program(run_game());
}
