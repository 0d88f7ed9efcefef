if(DRAFTKIT_SANITIZE)
  set(DRAFTKIT_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                              -fno-omit-frame-pointer)
  add_compile_options(${DRAFTKIT_SANITIZE_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
