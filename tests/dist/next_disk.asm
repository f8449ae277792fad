; The boot check's hard disk: the PC's next boot device, which says that it
; was started and stops.
bits 16
org 0x7C00
        xor ax, ax
        mov ds, ax
        cld
        mov si, message
.next:
        lodsb
        test al, al
        jz .stop
        mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
        jmp short .next
.stop:
        cli
        hlt
        jmp short .stop
message:
        db 13, 10, 'the next boot device has started', 13, 10, 0
        times 510 - ($ - $$) db 0
        dw 0xAA55
        ; the rest of a small disk
        times 65536 - ($ - $$) db 0
