; The release floppy's boot sector. The floppy holds no system, only the show
; for DOS: booted by mistake it says so, waits for a key and boots again
; (INT 19h), as the boot sector of any DOS data disk does, so that with the
; disk taken out the PC goes on to its next boot device.
; mformat -B takes it as it is and writes the disk's format (the BIOS
; parameter block, bytes 3 to 61) into it.
bits 16
org 0x7C00

        jmp short start
        nop
        db 'VANTREL3'                   ; the formatter's name
        times 0x3E - ($ - $$) db 0      ; the parameter block, from mformat

start:
        ; Some BIOSes come in at 07C0:0000, others at 0000:7C00: the code
        ; is relative, and the data is addressed from segment 0.
        cli
        xor ax, ax
        mov ds, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        mov si, message
.next:
        lodsb
        test al, al
        jz .wait
        mov ah, 0x0E                    ; teletype output, page 0
        mov bx, 0x0007
        int 0x10
        jmp short .next
.wait:
        xor ah, ah                      ; wait for a key
        int 0x16
        int 0x19                        ; and boot again
        jmp short .wait                 ; not reached

message:
        db 13, 10
        db 'Non-system disk: this floppy holds VANTREL3 for DOS.', 13, 10
        db 'Start DOS, then type A:\VANTREL3', 13, 10
        db 'Replace the disk and press any key when ready', 13, 10, 0

        times 510 - ($ - $$) db 0
        dw 0xAA55
