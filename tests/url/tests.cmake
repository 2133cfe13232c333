# The URL parser against Node's URL, field by field, over a corpus of hostile and ordinary inputs.
add_test(NAME url_differential
    COMMAND node ${CMAKE_SOURCE_DIR}/tests/url/differential.mjs $<TARGET_FILE:vornex-url> ${CMAKE_CURRENT_LIST_DIR}/corpus.jsonl)
set_tests_properties(url_differential PROPERTIES LABELS url)
