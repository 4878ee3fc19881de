/* Test helper: an ALSA PCM plugin (type quon_stuck) for faults no plugin
 * of ALSA's own shows without a sound card.
 *   mode "stall": takes one buffer of data, then nothing more, and its poll
 *                 descriptor never turns ready (a device that stops taking data);
 *   mode "xrun":  takes every block at once, but reports an underrun every
 *                 `every` blocks (the frame loop late). */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>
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
} Stuck;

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
    (void)areas;
    (void)offset;
    if (!s->stall) s->consumed += size;
    if (s->every > 0 && ++s->transfers % s->every == 0) s->xrun_due = 1;
    return (snd_pcm_sframes_t)size;
}

static int stuck_close(snd_pcm_ioplug_t* io)
{
    Stuck* s = io->private_data;
    close(s->fds[0]);
    close(s->fds[1]);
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
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        const char* text;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (strcmp(id, "mode") == 0 && snd_config_get_string(n, &text) == 0) s->stall = strcmp(text, "stall") == 0;
        if (strcmp(id, "every") == 0) snd_config_get_integer(n, &s->every);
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
        free(s);
        return err;
    }
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
    snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    snd_pcm_ioplug_set_param_list(&s->io, SND_PCM_IOPLUG_HW_FORMAT, 1, format);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 16);
    snd_pcm_ioplug_set_param_minmax(&s->io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    *pcmp = s->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(quon_stuck)   /* the macro brings its own semicolon */
