// Preview playback of the analysed file.
export function stopPreview() {}
