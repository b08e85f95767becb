# The include check: the build fails, naming the file, the line and the header, when
#   * game code (every folder of src/ but platform/) includes an angle-bracket header that is not
#     one of the standard library's, or
#   * a public platform header includes one that is not, or
#   * game code or a public platform header includes an engine-private platform header, or
#   * game code or a public platform header includes in quotes a header that is not one of src/.
# The system's include directory is on every compiler's path, so linking the libraries to the
# engine privately (CMakeLists.txt) cannot keep a game file from including them; this does.
#
# Engine-private headers are the platform headers that may include the libraries' own: the files
# named *_internal.h and the ones listed in SHOPVALE_ENGINE_PRIVATE_HEADERS below. Only
# platform/'s .cpp files (and the tests) include them. Every other header of src/platform/ is
# public: the game may include it, so it includes only the standard library and other public
# platform headers. platform/'s .cpp files include whatever they need.
#
# Lines are read as written: an #include inside a block comment or a disabled #if counts too.
#
#   cmake -DSOURCE_DIR=<repository> [-DSTAMP=<file to touch when the check passes>]
#         -P cmake/check_includes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes.cmake: pass -DSOURCE_DIR=<the repository>")
endif()
set(src ${SOURCE_DIR}/src)

# Relative to src/platform/.
set(SHOPVALE_ENGINE_PRIVATE_HEADERS
  render/gl.h            # OpenGL through GLEW, or GLES 3 in the browser
  json_fields.h          # nlohmann-json: the reflected fields as JSON
  physics/shape_overlap.h  # Bullet: the overlap test of trigger pairs
  save/save_format.h     # nlohmann-json: the save file's text
  scene_template.h)      # nlohmann-json: the scene's object templates

# The C++ standard library (C++23 included) and the C headers it carries.
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution expected filesystem flat_map flat_set format forward_list
  fstream functional future generator initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map mdspan memory memory_resource mutex new numbers numeric
  optional ostream print queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat
  stop_token streambuf string string_view strstream syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
  version
  assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
  stdarg.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h)

function(is_standard header out)
  # The library's technical specifications (<experimental/coroutine>: the browser's coroutines).
  if(header IN_LIST standard_headers OR header MATCHES "^experimental/[a-z_]+$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(is_engine_private header out)  # header: "platform/..." as included
  set(${out} FALSE PARENT_SCOPE)
  if(header MATCHES "^platform/(.*)$")
    set(rest ${CMAKE_MATCH_1})
    if(rest IN_LIST SHOPVALE_ENGINE_PRIVATE_HEADERS OR rest MATCHES "_internal\\.h$")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# The number of the first line of `file` that includes `written` (<x.h> or "x.h").
function(line_of file written out)
  file(READ ${file} text)
  # The lines as a list: the list's own separator and brackets put out of the way first.
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*(.*)$")
      string(FIND "${CMAKE_MATCH_1}" "${written}" at)
      if(at EQUAL 0)
        set(${out} ${n} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "?" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.hpp ${src}/*.cpp ${src}/*.inl)
list(SORT files)
set(problems 0)
set(checked 0)
foreach(rel IN LISTS files)
  if(rel MATCHES "^platform/")
    if(NOT rel MATCHES "\\.(h|hpp|inl)$")
      continue()  # the engine's own sources
    endif()
    is_engine_private(${rel} private)
    if(private)
      continue()
    endif()
    set(who "a public platform header (one the game may include)")
  else()
    set(who "game code")
  endif()
  math(EXPR checked "${checked} + 1")
  file(READ ${src}/${rel} text)
  string(REGEX MATCHALL "\n[ \t]*#[ \t]*include[ \t]*(<[^>\n]*>|\"[^\"\n]*\")" directives
         "\n${text}")
  foreach(directive IN LISTS directives)
    string(REGEX REPLACE "^\n[ \t]*#[ \t]*include[ \t]*" "" written "${directive}")
    string(LENGTH "${written}" length)
    math(EXPR inner "${length} - 2")
    string(SUBSTRING "${written}" 1 ${inner} header)
    set(why "")
    if(written MATCHES "^<")
      is_standard("${header}" standard)
      if(NOT standard)
        string(CONCAT why "is not a standard library header: ${who} includes only the standard "
               "library and platform/'s public headers (a library is the engine's own: reach it "
               "through src/platform/)")
      endif()
    else()
      is_engine_private("${header}" private)
      if(private)
        string(CONCAT why "is an engine-private header (it includes the libraries' own): only "
               "src/platform/'s .cpp files include it")
      elseif(NOT header MATCHES "^[a-z_]+/" OR NOT EXISTS ${src}/${header})
        string(CONCAT why "is not a header of src/: ${who} names each header by its folder of "
               "src/ (\"platform/log.h\")")
      endif()
    endif()
    if(why)
      line_of(${src}/${rel} "${written}" line)
      # One line each, in the compiler's form, so an editor can jump to it.
      message(NOTICE "src/${rel}:${line}: error: #include ${written} ${why}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "Include check (cmake/check_includes.cmake): ${problems} wrong include(s) "
          "in ${checked} files of game code and public platform headers; the rules are in the "
          "README's Layout section and at the top of cmake/check_includes.cmake.")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
