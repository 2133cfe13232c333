# The URL parser against whatwg-url (the URL Standard's reference implementation), field by field,
# over a corpus of hostile and ordinary inputs. whatwg-url comes from `npm ci --prefix tests/url`
# (scripts/install-deps.sh --test); the test itself installs nothing.
add_test(NAME url_differential
    COMMAND node ${CMAKE_CURRENT_LIST_DIR}/differential.mjs ${CMAKE_CURRENT_LIST_DIR}/corpus.jsonl $<TARGET_FILE:vornex-url>)
set_tests_properties(url_differential PROPERTIES LABELS url)
