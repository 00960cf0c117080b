# Writes the page's service worker (cmake -P): TEMPLATE with @BUILD@ the
# digest of FILES, the site's files separated by "|", and @FILES@ their
# names as a JavaScript list, into OUT.
string(REPLACE "|" ";" FILES "${FILES}")
set(digests "")
set(names "")
foreach(file ${FILES})
  file(SHA256 ${file} digest)
  get_filename_component(name ${file} NAME)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND names "'${name}'")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 BUILD)
list(JOIN names ", " FILES)
configure_file(${TEMPLATE} ${OUT} @ONLY)
