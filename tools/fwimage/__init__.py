"""Firmware-file-system files and volumes, and the flash images that hold them."""
