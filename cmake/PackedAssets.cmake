# SPDX-License-Identifier: GPL-3.0-or-later
# The packed asset tree: library/ and content/ packed by cf-packer into
# ${CF_ASSETS_DIR}/app/**.gz. A cross build (CF_HOST_BUILD set) takes the tree
# and the host tools of that native build instead of building them.
#
# Sets CF_ASSETS_DIR, CF_ASSETS_STAMP (touched after every pack),
# CF_EMBED_TREE (the embedder's path) and CF_EMBED_TREE_DEPENDS.

if(CF_HOST_BUILD)
  get_filename_component(CF_HOST_BUILD "${CF_HOST_BUILD}" ABSOLUTE)
  set(CF_ASSETS_DIR ${CF_HOST_BUILD}/assets)
  set(CF_ASSETS_STAMP ${CF_HOST_BUILD}/assets.stamp)
  set(CF_EMBED_TREE ${CF_HOST_BUILD}/cf-embed-tree)
  set(CF_EMBED_TREE_DEPENDS ${CF_EMBED_TREE})
  if(NOT EXISTS ${CF_EMBED_TREE} OR NOT EXISTS ${CF_ASSETS_STAMP})
    message(FATAL_ERROR
      "CF_HOST_BUILD=${CF_HOST_BUILD} holds no packed tree or cf-embed-tree: "
      "build the native tree first (cmake -S . -B build && cmake --build build).")
  endif()
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR
    "The packer runs on the build machine: configure a cross build with "
    "-DCF_HOST_BUILD=<absolute path of a native build tree>.")
endif()

if(NOT EXISTS ${CMAKE_SOURCE_DIR}/library/shell/index.html)
  message(FATAL_ERROR
    "library/shell/index.html is missing: the client document is packed from it.")
endif()

# The pack rule lives in packer/: kept out of the directory of the targets
# that depend on its stamp, the Makefile generator runs it once, not once
# per dependent target.
add_subdirectory(packer)
