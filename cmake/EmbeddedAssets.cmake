# SPDX-License-Identifier: GPL-3.0-or-later
# cf_embedded_assets: the packed tree inside the executable, as the object
# library that implements launcher/embedded_assets.h. The blob is pulled in
# with .incbin; its dependency makes a re-pack rebuild this and relink, and
# nothing else.

set(CF_EMBEDDED_DIR ${CMAKE_BINARY_DIR}/embedded)
set(CF_ASSET_BLOB ${CF_EMBEDDED_DIR}/assets.blob)
set(CF_ASSET_INDEX ${CF_EMBEDDED_DIR}/asset_index.cpp)
set(CF_ASSET_ASM ${CF_EMBEDDED_DIR}/asset_blob.S)

if(WIN32)
  set(CF_OBJECT_FORMAT coff)
elseif(APPLE)
  set(CF_OBJECT_FORMAT macho)
else()
  set(CF_OBJECT_FORMAT elf)
endif()
# 32-bit Windows decorates C names with a leading underscore; x86-64 does not.
set(CF_SYMBOL_PREFIX_ARGS)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CF_SYMBOL_PREFIX_ARGS --symbol-prefix _)
endif()

file(MAKE_DIRECTORY ${CF_EMBEDDED_DIR})
add_custom_command(
  OUTPUT ${CF_ASSET_BLOB} ${CF_ASSET_INDEX} ${CF_ASSET_ASM}
  COMMAND ${CF_EMBED_TREE}
    --tree ${CF_ASSETS_DIR}
    --blob ${CF_ASSET_BLOB}
    --index ${CF_ASSET_INDEX}
    --asm ${CF_ASSET_ASM}
    --format ${CF_OBJECT_FORMAT}
    ${CF_SYMBOL_PREFIX_ARGS}
  DEPENDS ${CF_ASSETS_STAMP} ${CF_EMBED_TREE_DEPENDS}
  COMMENT "Embedding the packed tree"
  VERBATIM)

set_source_files_properties(${CF_ASSET_ASM} PROPERTIES OBJECT_DEPENDS ${CF_ASSET_BLOB})
add_library(cf_embedded_assets OBJECT ${CF_ASSET_INDEX} ${CF_ASSET_ASM})
target_include_directories(cf_embedded_assets PRIVATE ${CMAKE_SOURCE_DIR}/launcher)
if(TARGET cf_packed_tree)
  add_dependencies(cf_embedded_assets cf_packed_tree)
endif()
