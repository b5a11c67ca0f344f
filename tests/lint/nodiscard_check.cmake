# Lists every header declaration under SOURCE_DIR that answers std::expected
# without [[nodiscard]] (on its line or the line before) and fails if there is one.
file(GLOB_RECURSE headers "${SOURCE_DIR}/*.hpp")
set(bare "")
foreach(header ${headers})
  file(STRINGS "${header}" lines)
  set(previous "")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*((static|inline|virtual|constexpr|friend)[ \t]+)*std::expected<.*\\("
       AND NOT line MATCHES "\\[\\[nodiscard\\]\\]"
       AND NOT previous MATCHES "\\[\\[nodiscard\\]\\][ \t]*$")
      string(STRIP "${line}" shown)
      list(APPEND bare "${header}:${number}: ${shown}")
    endif()
    set(previous "${line}")
  endforeach()
endforeach()
if(bare)
  list(JOIN bare "\n" listing)
  # NOTICE prints the lines as they are; FATAL_ERROR would wrap them.
  message(NOTICE "answers std::expected without [[nodiscard]]:\n${listing}")
  message(FATAL_ERROR "declarations without [[nodiscard]] found")
endif()
