// zelmor.wasm: the game in a web page, on the browser backend.
#include "flow/sequence.hpp"
#include "platform/web/web_backend.hpp"

int main() {
    use_web_backend();
    end_in_page(run_game());
}
