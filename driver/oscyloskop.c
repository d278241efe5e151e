// SPDX-License-Identifier: GPL-2.0
/*
 * oscyloskop: the oscilloscope card's 16 I/O ports for its operator program.
 *
 * Binds to a function with one of the card's PCI IDs (the module parameter
 * ids=VVVV:DDDD[,...]) whose status byte carries the card's identity, claims the card's I/O BAR
 * and gives each card a character device, /dev/oscyloskopN, that answers like the BAR's sysfs
 * resource file: pread and pwrite of 1, 2 or 4 bytes lying wholly within offsets 0 to 15
 * perform one port access of that width. Reading 4 x N bytes at offset 8 performs N 32-bit
 * reads of the card's memory port in one call (at most OSC_MAX_READ bytes; a signal ends it
 * early). The kernel's lockdown leaves port access to a driver alone, so the card stays usable
 * on a PC that boots with Secure Boot.
 *
 * No interrupts, no DMA. When the card goes away while a node is open, the node's file keeps
 * the card's state alive and every further access fails with ENODEV.
 */
#include <linux/cdev.h>
#include <linux/ctype.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/idr.h>
#include <linux/io.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/pagemap.h>
#include <linux/pci.h>
#include <linux/sched/signal.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#define OSC_NAME "oscyloskop"
#define OSC_PORTS 16
#define OSC_MEMORY_PORT 8
#define OSC_MAX_CARDS 32
#define OSC_CHUNK_WORDS 512
#define OSC_IDENTITY 9		/* bits 4-7 of the status byte */
/*
 * One call reads at most 64 Ki words: the largest record with its leading stale word (32769
 * words) fits, and on a real bus (about 1 us per read) a call lasts some 65 ms at most.
 * Signals are checked every chunk besides.
 */
#define OSC_MAX_READ (65536 * 4)

static char *ids;
module_param(ids, charp, 0444);
MODULE_PARM_DESC(ids, "The cards' PCI IDs: vendor:device[,vendor:device...], in hexadecimal");

struct osc_card {
	struct device dev;	/* the node; its parent is the PCI function */
	struct cdev cdev;
	struct mutex lock;	/* orders port access against the card going away */
	bool gone;
	unsigned long base;	/* the first of the card's ports */
	int bar;
};

static struct class osc_class = {
	.name = OSC_NAME,
};
static dev_t osc_devt;
static DEFINE_IDA(osc_minors);

static void osc_release(struct device *dev)
{
	struct osc_card *card = container_of(dev, struct osc_card, dev);

	ida_free(&osc_minors, MINOR(dev->devt));
	kfree(card);
}

static int osc_open(struct inode *inode, struct file *file)
{
	struct osc_card *card = container_of(inode->i_cdev, struct osc_card, cdev);

	get_device(&card->dev);
	file->private_data = card;
	return 0;
}

static int osc_close(struct inode *inode, struct file *file)
{
	struct osc_card *card = file->private_data;

	put_device(&card->dev);
	return 0;
}

/* Takes the card's lock for a port access, unless the card has gone: 0 or -ENODEV. */
static int osc_hold(struct osc_card *card)
{
	mutex_lock(&card->lock);
	if (card->gone) {
		mutex_unlock(&card->lock);
		return -ENODEV;
	}
	return 0;
}

static bool osc_single(loff_t offset, size_t count)
{
	return (count == 1 || count == 2 || count == 4) && offset >= 0 &&
	       offset + count <= OSC_PORTS;
}

/*
 * N reads of the memory port, a chunk at a time. A word is taken from the card only once the
 * page it goes to is known to be writable, so a fault ends the read with the words copied so
 * far. A pending signal (or the freezer) ends it too: the bytes copied, or -ERESTARTSYS.
 */
static ssize_t osc_read_memory(struct osc_card *card, char __user *buf, size_t count)
{
	u32 *words;
	size_t done = 0;
	ssize_t result = 0;

	count = min_t(size_t, count, OSC_MAX_READ);
	words = kmalloc_array(OSC_CHUNK_WORDS, sizeof(*words), GFP_KERNEL);
	if (!words)
		return -ENOMEM;
	while (done < count) {
		size_t n = min_t(size_t, (count - done) / 4, OSC_CHUNK_WORDS);
		size_t unwritable, left, i;

		if (signal_pending(current)) {
			result = -ERESTARTSYS;
			break;
		}
		unwritable = fault_in_writeable(buf + done, n * 4);
		n -= DIV_ROUND_UP(unwritable, 4);
		if (!n) {
			result = -EFAULT;
			break;
		}
		result = osc_hold(card);
		if (result)
			break;
		for (i = 0; i < n; i++)
			words[i] = inl(card->base + OSC_MEMORY_PORT);
		mutex_unlock(&card->lock);
		left = copy_to_user(buf + done, words, n * 4);
		done += n * 4 - left;
		if (left || unwritable) {
			result = -EFAULT;
			break;
		}
		cond_resched();
	}
	kfree(words);
	return done ? done : result;
}

static ssize_t osc_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
	struct osc_card *card = file->private_data;
	unsigned long port = card->base + *ppos;
	u32 value;
	int err;

	if (!count)
		return 0;
	if (*ppos == OSC_MEMORY_PORT && count > 4 && count % 4 == 0)
		return osc_read_memory(card, buf, count);
	if (!osc_single(*ppos, count))
		return -EINVAL;

	err = osc_hold(card);
	if (err)
		return err;
	if (count == 1)
		value = inb(port);
	else if (count == 2)
		value = inw(port);
	else
		value = inl(port);
	mutex_unlock(&card->lock);

	/* little-endian: the low bytes carry the value */
	if (copy_to_user(buf, &value, count))
		return -EFAULT;
	return count;
}

static ssize_t osc_write(struct file *file, const char __user *buf, size_t count,
			 loff_t *ppos)
{
	struct osc_card *card = file->private_data;
	unsigned long port = card->base + *ppos;
	u32 value = 0;
	int err;

	if (!count)
		return 0;
	if (!osc_single(*ppos, count))
		return -EINVAL;
	if (copy_from_user(&value, buf, count))
		return -EFAULT;

	err = osc_hold(card);
	if (err)
		return err;
	if (count == 1)
		outb(value, port);
	else if (count == 2)
		outw(value, port);
	else
		outl(value, port);
	mutex_unlock(&card->lock);
	return count;
}

static loff_t osc_llseek(struct file *file, loff_t offset, int whence)
{
	return fixed_size_llseek(file, offset, whence, OSC_PORTS);
}

static const struct file_operations osc_fops = {
	.owner = THIS_MODULE,
	.open = osc_open,
	.release = osc_close,
	.read = osc_read,
	.write = osc_write,
	.llseek = osc_llseek,
};

/* The card's ports: its first I/O BAR of at least 16 ports. */
static int osc_find_bar(struct pci_dev *pdev)
{
	int bar;

	for (bar = 0; bar < PCI_STD_NUM_BARS; bar++) {
		if ((pci_resource_flags(pdev, bar) & IORESOURCE_IO) &&
		    pci_resource_len(pdev, bar) >= OSC_PORTS)
			return bar;
	}
	return -ENODEV;
}

/* The status byte's identity nibble: only the card carries OSC_IDENTITY there. */
static bool osc_is_card(struct pci_dev *pdev, unsigned long base)
{
	u8 status = inb(base);

	if ((status >> 4) == OSC_IDENTITY)
		return true;
	dev_info(&pdev->dev, "not the card: status byte %#04x has identity %u, not %u\n",
		 status, status >> 4, OSC_IDENTITY);
	return false;
}

static int osc_probe(struct pci_dev *pdev, const struct pci_device_id *id)
{
	struct osc_card *card;
	int bar, minor, err;

	bar = osc_find_bar(pdev);
	if (bar < 0) {
		dev_info(&pdev->dev, "not the card: no I/O BAR of %d ports\n", OSC_PORTS);
		return bar;
	}
	err = pci_enable_device(pdev);
	if (err)
		return err;
	err = pci_request_region(pdev, bar, OSC_NAME);
	if (err)
		goto disable;
	if (!osc_is_card(pdev, pci_resource_start(pdev, bar))) {
		err = -ENODEV;
		goto release_region;
	}

	minor = ida_alloc_max(&osc_minors, OSC_MAX_CARDS - 1, GFP_KERNEL);
	if (minor < 0) {
		if (minor == -ENOSPC)
			dev_err(&pdev->dev, "no free node: all %d are in use\n", OSC_MAX_CARDS);
		err = minor;
		goto release_region;
	}
	card = kzalloc(sizeof(*card), GFP_KERNEL);
	if (!card) {
		ida_free(&osc_minors, minor);
		err = -ENOMEM;
		goto release_region;
	}
	mutex_init(&card->lock);
	card->base = pci_resource_start(pdev, bar);
	card->bar = bar;

	device_initialize(&card->dev);
	card->dev.class = &osc_class;
	card->dev.parent = &pdev->dev;
	card->dev.devt = MKDEV(MAJOR(osc_devt), minor);
	card->dev.release = osc_release;
	err = dev_set_name(&card->dev, OSC_NAME "%d", minor);
	if (err)
		goto put;
	cdev_init(&card->cdev, &osc_fops);
	card->cdev.owner = THIS_MODULE;
	err = cdev_device_add(&card->cdev, &card->dev);
	if (err)
		goto put;

	pci_set_drvdata(pdev, card);
	dev_info(&pdev->dev, "%s: ports %#lx-%#lx\n", dev_name(&card->dev), card->base,
		 card->base + OSC_PORTS - 1);
	return 0;

put:
	put_device(&card->dev);	/* frees the card and its minor */
release_region:
	pci_release_region(pdev, bar);
disable:
	pci_disable_device(pdev);
	return err;
}

static void osc_remove(struct pci_dev *pdev)
{
	struct osc_card *card = pci_get_drvdata(pdev);

	mutex_lock(&card->lock);
	card->gone = true;
	mutex_unlock(&card->lock);
	cdev_device_del(&card->cdev, &card->dev);
	pci_release_region(pdev, card->bar);
	pci_disable_device(pdev);
	put_device(&card->dev);	/* open files keep it until they close */
}

static struct pci_driver osc_driver = {
	.name = OSC_NAME,
	.probe = osc_probe,
	.remove = osc_remove,
};

/* The ID table built from ids=, ending in an empty entry. */
static struct pci_device_id *osc_ids;

/* "VVVV:DDDD", exactly four hexadecimal digits each. */
static int osc_parse_id(const char *entry, u16 *vendor, u16 *device)
{
	char half[5];
	int i;

	if (strlen(entry) != 9 || entry[4] != ':')
		return -EINVAL;
	for (i = 0; i < 9; i++) {
		if (i != 4 && !isxdigit(entry[i]))
			return -EINVAL;
	}
	memcpy(half, entry, 4);
	half[4] = '\0';
	if (kstrtou16(half, 16, vendor))
		return -EINVAL;
	return kstrtou16(entry + 5, 16, device);
}

/*
 * Fills osc_ids from ids= before the driver registers, so that the one pass over the bus at
 * registration binds the cards in the bus's order (their PCI addresses at boot) and numbers
 * their nodes so. Any malformed entry refuses the whole list.
 */
static int osc_build_ids(void)
{
	char *list, *next, *entry;
	size_t capacity = 1, count = 0, i;
	int err = 0;

	if (ids) {
		for (i = 0; ids[i]; i++)
			capacity += ids[i] == ',';
	}
	osc_ids = kcalloc(capacity + 1, sizeof(*osc_ids), GFP_KERNEL);
	if (!osc_ids)
		return -ENOMEM;
	if (!ids || !*ids)
		return 0;
	list = kstrdup(ids, GFP_KERNEL);
	if (!list)
		return -ENOMEM;
	next = list;
	while ((entry = strsep(&next, ",")) != NULL) {
		u16 vendor, device;
		bool duplicate = false;

		if (osc_parse_id(entry, &vendor, &device)) {
			pr_err(OSC_NAME ": ids: '%s' is not a card ID (give VVVV:DDDD[,VVVV:DDDD...])\n",
			       entry);
			err = -EINVAL;
			break;
		}
		for (i = 0; i < count; i++)
			duplicate |= osc_ids[i].vendor == vendor && osc_ids[i].device == device;
		if (duplicate) {
			pr_info(OSC_NAME ": ignored the repeated ID %04x:%04x\n", vendor, device);
			continue;
		}
		osc_ids[count].vendor = vendor;
		osc_ids[count].device = device;
		osc_ids[count].subvendor = PCI_ANY_ID;
		osc_ids[count].subdevice = PCI_ANY_ID;
		count++;
		pr_info(OSC_NAME ": added ID %04x:%04x\n", vendor, device);
	}
	kfree(list);
	return err;
}

static int __init osc_init(void)
{
	int err;

	err = osc_build_ids();
	if (err)
		goto free_ids;
	osc_driver.id_table = osc_ids;
	err = alloc_chrdev_region(&osc_devt, 0, OSC_MAX_CARDS, OSC_NAME);
	if (err)
		goto free_ids;
	err = class_register(&osc_class);
	if (err)
		goto unregister_region;
	err = pci_register_driver(&osc_driver);
	if (err)
		goto unregister_class;
	return 0;

unregister_class:
	class_unregister(&osc_class);
unregister_region:
	unregister_chrdev_region(osc_devt, OSC_MAX_CARDS);
free_ids:
	kfree(osc_ids);
	return err;
}

static void __exit osc_exit(void)
{
	pci_unregister_driver(&osc_driver);
	class_unregister(&osc_class);
	unregister_chrdev_region(osc_devt, OSC_MAX_CARDS);
	ida_destroy(&osc_minors);
	kfree(osc_ids);
}

module_init(osc_init);
module_exit(osc_exit);

MODULE_DESCRIPTION("The oscilloscope card's I/O ports for its operator program");
MODULE_LICENSE("GPL");
