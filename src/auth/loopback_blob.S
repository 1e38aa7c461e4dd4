// The loopback server module's bytes, built into the program (see loopback.cpp).
  .section .rodata
  .balign 64
  .global budgora_loopback_blob
budgora_loopback_blob:
  .incbin BUDGORA_LOOPBACK_SO
  .global budgora_loopback_blob_end
budgora_loopback_blob_end:
  .section .note.GNU-stack,"",@progbits
