/* Test helper: an ALSA PCM plugin (type quon_stuck) for devices no plugin
 * of ALSA's own plays without a sound card.
 *   mode "stall":  takes one buffer of data, then nothing more, and its poll
 *                  descriptor never turns ready (a device that stops taking data);
 *   mode "xrun":   takes every block at once, but reports an underrun every
 *                  `every` blocks (the frame loop late);
 *   mode "picky":  takes every block at once, but only at 48000 Hz in stereo
 *                  (a card that plays nothing else).
 * Beside any mode: `file "PATH"` appends every frame taken to PATH, raw;
 * `gone "PATH"`: while PATH exists the device is not there (it cannot be
 * opened, and an open one fails with ENODEV), as a headset pulled out. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct {
    snd_pcm_ioplug_t io;
    int stall;
    long every;
    long transfers;
    int xrun_due;
    snd_pcm_uframes_t consumed;
    int fds[2];
    FILE* out;
    char* gone;
} Stuck;

/* Gone: the device's state says so, as a card's does when it is unplugged. */
static int stuck_gone(Stuck* s)
{
    if (!s->gone || access(s->gone, F_OK) != 0) return 0;
    if (s->io.pcm) snd_pcm_ioplug_set_state(&s->io, SND_PCM_STATE_DISCONNECTED);
    return 1;
}

static int stuck_start(snd_pcm_ioplug_t* io) { (void)io; return 0; }
static int stuck_stop(snd_pcm_ioplug_t* io) { (void)io; return 0; }

static snd_pcm_sframes_t stuck_pointer(snd_pcm_ioplug_t* io)
{
    Stuck* s = io->private_data;
    if (s->xrun_due) {
        s->xrun_due = 0;
        return -EPIPE;
    }
    return (snd_pcm_sframes_t)(s->consumed % io->buffer_size);
}

static snd_pcm_sframes_t stuck_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas,
                                        snd_pcm_uframes_t offset, snd_pcm_uframes_t size)
{
    Stuck* s = io->private_data;
    if (stuck_gone(s)) return -ENODEV;
    if (s->out) {
        const char* at = (const char*)areas[0].addr + (areas[0].first + areas[0].step * offset) / 8;
        fwrite(at, io->channels * 2, size, s->out);
        fflush(s->out);
    }
    if (!s->stall) s->consumed += size;
    if (s->every > 0 && ++s->transfers % s->every == 0) s->xrun_due = 1;
    return (snd_pcm_sframes_t)size;
}

static int stuck_close(snd_pcm_ioplug_t* io)
{
    Stuck* s = io->private_data;
    close(s->fds[0]);
    close(s->fds[1]);
    if (s->out) fclose(s->out);
    free(s->gone);
    free(s);
    return 0;
}

static const snd_pcm_ioplug_callback_t stuck_callbacks = {
    .start = stuck_start,
    .stop = stuck_stop,
    .pointer = stuck_pointer,
    .transfer = stuck_transfer,
    .close = stuck_close,
};

SND_PCM_PLUGIN_DEFINE_FUNC(quon_stuck)
{
    (void)root;
    Stuck* s = calloc(1, sizeof *s);
    if (!s || pipe(s->fds) != 0) {
        free(s);
        return -ENOMEM;
    }
    int picky = 0;
    const char* file = NULL;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        const char* text;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (strcmp(id, "mode") == 0 && snd_config_get_string(n, &text) == 0) {
            s->stall = strcmp(text, "stall") == 0;
            picky = strcmp(text, "picky") == 0;
        }
        if (strcmp(id, "file") == 0) snd_config_get_string(n, &file);
        if (strcmp(id, "gone") == 0 && snd_config_get_string(n, &text) == 0) s->gone = strdup(text);
        if (strcmp(id, "every") == 0) snd_config_get_integer(n, &s->every);
    }
    if (stuck_gone(s) || (file && !(s->out = fopen(file, "ab")))) {
        close(s->fds[0]);
        close(s->fds[1]);
        free(s->gone);
        free(s);
        return -ENODEV;
    }
    s->io.version = SND_PCM_IOPLUG_VERSION;
    s->io.name = "quon_stuck";
    s->io.callback = &stuck_callbacks;
    s->io.private_data = s;
    /* Stalled: the read end of a pipe nobody writes never turns ready.
     * Otherwise: the write end of an empty pipe always is. */
    s->io.poll_fd = s->stall ? s->fds[0] : s->fds[1];
    s->io.poll_events = s->stall ? POLLIN : POLLOUT;
    int err = snd_pcm_ioplug_create(&s->io, name, stream, mode);
    if (err < 0) {
        close(s->fds[0]);
        close(s->fds[1]);
        if (s->out) fclose(s->out);
        free(s->gone);
        free(s);
        return err;
    }
    /* As a card's: the plug layer's converters write by mmap. */
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    static const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_ACCESS, 2, access);
    snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_CHANNELS, picky ? 2 : 1, 2);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_RATE, picky ? 48000 : 8000, 48000);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 16);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    *pcmp = s->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(quon_stuck)   /* the macro brings its own semicolon */
